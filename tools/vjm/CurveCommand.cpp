// vjm curve: the speed curve of axis configurations, as a plot in the terminal
// or as an SVG file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AxisOptions.h"
#include "Command.h"
#include "Console.h"
#include "CurvePlot.h"
#include "SpeedMaths.h"

namespace vjm::tool {
namespace {

// The second true makes --axis repeatable, so Parse() collects every occurrence; a second --svg is
// refused.
constexpr OptionDef kOptions[] = {{"axis", true, true}, {"svg"}};

// Positions worth reading off: the dead zone's edge, the middle, the end stop.
constexpr int kSamplePositions[] = {0, 25, 26, 100, 250, 500, 750, 900, 970, 1000};

std::string Label(int axis, const AxisSettings& s) {
    char text[160];
    // The axis name is a string_view, which need not be terminated, so it is copied into a string
    // for %s. That temporary lives until the call is over.
    std::snprintf(
        text, sizeof text,
        "%s: deadzone %d, threshold %d, overlap %d, sensitivity %g, curve %g, inverted %s",
        std::string(JoystickAxisName(axis)).c_str(), s.deadzone, s.threshold, s.overlap,
        static_cast<double>(s.sensitivity), static_cast<double>(s.curveCoeff),
        s.inverted ? "yes" : "no");
    return text;
}

int Run(const ParsedArgs& args) {
    std::vector<AxisOverride> overrides;
    for (const std::string& text : args.Values("axis")) overrides.push_back(ParseAxisOption(text));
    if (overrides.empty())
        overrides.push_back(AxisOverride{});  // X with its defaults
    if (overrides.size() > 3)
        throw UsageError("at most three --axis curves fit one plot");

    std::vector<CurveSeries> series;
    // The same axis may appear more than once, which allows two configurations of x to be
    // compared. Each override starts from the defaults of its own axis, not from the previous
    // curve.
    for (const AxisOverride& axis : overrides) {
        AxisSettings settings = axis.ApplyTo(DefaultAxisSettings(axis.axis));
        // The settings are captured by value because the local ends with each turn of the loop,
        // while the curves are evaluated after it.
        series.push_back({Label(axis.axis, settings),
                          [settings](int position) { return HeldStickSpeed(position, settings); }});
    }

    if (auto path = args.Value("svg")) {
        std::ofstream file(*path, std::ios::trunc);
        file << PlotSvg(series, kStickRange);
        // Closing first flushes the buffer, so a failed write shows in the stream state before
        // success is reported. A file that could not be opened is caught by the same test.
        file.close();
        if (!file)
            throw ToolError("cannot write " + *path);
        Console::Instance().Line("wrote " + *path);
        return 0;
    }
    // The plot is one string of several lines. It is split so that each goes through Line(), which
    // adds the newline itself.
    std::istringstream plot(PlotText(series, kStickRange));
    for (std::string line; std::getline(plot, line);) Console::Instance().Line(line);
    Console::Instance().Line("");
    std::string header = "position";
    // Columns are numbered from 1 in the order of the --axis options.
    for (std::size_t s = 0; s < series.size(); ++s) header += "  speed " + std::to_string(s + 1);
    Console::Instance().Line(header);
    for (int position : kSamplePositions) {
        char cell[32];
        // The widths follow the header: "position" has 8 characters, and "  speed 1" has 9, like
        // two spaces plus %7d. This holds while the series number has one digit, which the limit
        // of three ensures.
        std::snprintf(cell, sizeof cell, "%8d", position);
        std::string line = cell;
        for (const CurveSeries& curve : series) {
            std::snprintf(cell, sizeof cell, "  %7d", curve.speedAt(position));
            line += cell;
        }
        Console::Instance().Line(line);
    }
    return 0;
}

}  // namespace

const Command& CurveCommand() {
    static const Command command{
        "curve",
        "plot the speed curve of axis configurations (terminal or SVG)",
        "[--axis AXIS:deadzone=N,threshold=N,overlap=N,sensitivity=F,curve=F,inverted=BOOL]... "
        "[--svg FILE]",
        kOptions,
        0,
        Run,
    };
    return command;
}

}  // namespace vjm::tool
