/*
 * Draws speed curves by sampling each series' speedAt across the stick range, either into a grid
 * of characters or into SVG markup. Both forms use the same speed scale and pick a mark or colour
 * by series index modulo three, so a fourth series looks like the first. They paint in layers,
 * axes before curves, and where curves meet the later series covers the earlier one. The SVG form
 * divides by range, so range must not be zero.
 */
#include "CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vjm::tool {

namespace {

constexpr int kMaxSpeed = 100;
constexpr char kMarks[] = {'*', '+', 'o'};
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c"};

// Column 0 maps to -range and the last column to range, so columns must be at least 2. With 81
// columns and a range of 1000, column 40 gives 0 and column 41 gives -1000 + 2000 * 41 / 80 = 25.
int PositionAtColumn(int column, int columns, int range) {
    return static_cast<int>(std::lround(-range + 2.0 * range * column / (columns - 1)));
}

// Row 0 is the top and stands for full positive speed. With 21 rows, speed 30 lands on 70 * 20 /
// 200 = row 7. The clamp keeps the result a valid grid index whatever speedAt returns.
int RowOfSpeed(int speed, int rows) {
    int clamped = std::clamp(speed, -kMaxSpeed, kMaxSpeed);
    return static_cast<int>(std::lround((kMaxSpeed - clamped) * (rows - 1) / (2.0 * kMaxSpeed)));
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Other bytes
// pass through unchanged, which keeps UTF-8 labels intact.
std::string EscapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string PlotText(const std::vector<CurveSeries>& series, int range, int columns, int rows) {
    std::vector<std::string> grid(rows, std::string(columns, ' '));
    const int zeroRow = RowOfSpeed(0, rows);
    const int zeroColumn = columns / 2;
    // The axes go in before the curves, so a curve's mark replaces the axis character in its cell.
    for (int c = 0; c < columns; ++c) grid[zeroRow][c] = '-';
    for (int r = 0; r < rows; ++r) grid[r][zeroColumn] = '|';
    grid[zeroRow][zeroColumn] = '+';
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (int c = 0; c < columns; ++c) {
            int speed = series[s].speedAt(PositionAtColumn(c, columns, range));
            grid[RowOfSpeed(speed, rows)][c] = kMarks[s % std::size(kMarks)];
        }
    }
    std::ostringstream out;
    for (int r = 0; r < rows; ++r) {
        int speed = kMaxSpeed - static_cast<int>(std::lround(r * 2.0 * kMaxSpeed / (rows - 1)));
        // Labels the two ends, the zero row and the row halfway to each end. With 21 rows these
        // are rows 0, 5, 10, 15 and 20, reading 100, 50, 0, -50 and -100.
        bool labelled = r == 0 || r == rows - 1 || r == zeroRow || r == zeroRow / 2 ||
                        r == zeroRow + (rows - 1 - zeroRow) / 2;
        // The width holds for the next output only, so it is set again on each row. Printing the
        // empty string still pads to five characters and keeps unlabelled rows aligned.
        out.width(5);
        if (labelled) {
            out << speed;
        } else {
            out << "";
        }
        out << ' ' << grid[r] << '\n';
    }
    std::string axis = std::to_string(-range);
    std::string right = std::to_string(range);
    std::string footer(columns, ' ');
    // Each replacement puts in as many characters as it takes out, so the footer stays exactly
    // columns long. The plot must be at least as wide as the printed range, or the start of the
    // right-hand label would fall below zero.
    footer.replace(0, axis.size(), axis);
    footer.replace(zeroColumn, 1, "0");
    footer.replace(columns - right.size(), right.size(), right);
    out << "      " << footer << "   (stick position)\n";
    for (std::size_t s = 0; s < series.size(); ++s) {
        out << "      " << kMarks[s % std::size(kMarks)] << ' ' << series[s].label << '\n';
    }
    return out.str();
}

std::string PlotSvg(const std::vector<CurveSeries>& series, int range) {
    constexpr int kWidth = 640, kHeight = 420, kLeft = 60, kRight = 20, kTop = 20, kBottom = 60;
    constexpr int kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;
    // Maps into a plot area of 560 by 340 inside the margins: position 0 gives x = 60 + 280 = 340.
    // SVG's y grows downwards, so yOf subtracts the speed from the maximum: speed 100 gives y = 20
    // and speed -100 gives y = 360.
    auto xOf = [&](double position) { return kLeft + (position + range) * kPlotW / (2.0 * range); };
    auto yOf = [&](double speed) {
        return kTop + (kMaxSpeed - speed) * kPlotH / (2.0 * kMaxSpeed);
    };

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<g stroke=\"#ddd\" stroke-width=\"1\">\n";
    for (int i = 0; i <= 8; ++i) {
        double position = -range + i * range / 4.0;
        out << "<line x1=\"" << xOf(position) << "\" y1=\"" << kTop << "\" x2=\"" << xOf(position)
            << "\" y2=\"" << kTop + kPlotH << "\"/>\n";
        double speed = -kMaxSpeed + i * kMaxSpeed / 4.0;
        out << "<line x1=\"" << kLeft << "\" y1=\"" << yOf(speed) << "\" x2=\"" << kLeft + kPlotW
            << "\" y2=\"" << yOf(speed) << "\"/>\n";
    }
    out << "</g>\n<g stroke=\"black\" stroke-width=\"1.5\">\n"
        << "<line x1=\"" << kLeft << "\" y1=\"" << yOf(0) << "\" x2=\"" << kLeft + kPlotW
        << "\" y2=\"" << yOf(0) << "\"/>\n"
        << "<line x1=\"" << xOf(0) << "\" y1=\"" << kTop << "\" x2=\"" << xOf(0) << "\" y2=\""
        << kTop + kPlotH << "\"/>\n</g>\n"
        << "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"black\">\n";
    // Five labels for nine grid lines, so every second line gets one: speeds -100, -50, 0, 50 and
    // 100.
    for (int i = 0; i <= 4; ++i) {
        double position = -range + i * range / 2.0;
        out << "<text x=\"" << xOf(position) << "\" y=\"" << kTop + kPlotH + 16
            << "\" text-anchor=\"middle\">" << std::lround(position) << "</text>\n";
        int speed = -kMaxSpeed + i * kMaxSpeed / 2;
        out << "<text x=\"" << kLeft - 6 << "\" y=\"" << yOf(speed) + 4 << "\" text-anchor=\"end\">"
            << speed << "</text>\n";
    }
    out << "<text x=\"" << kLeft + kPlotW / 2 << "\" y=\"" << kHeight - 24
        << "\" text-anchor=\"middle\">stick position</text>\n"
        << "<text x=\"16\" y=\"" << kTop + kPlotH / 2
        << "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " << kTop + kPlotH / 2
        << ")\">camera speed</text>\n";
    for (std::size_t s = 0; s < series.size(); ++s) {
        out << "<text x=\"" << kLeft + 10 << "\" y=\"" << kTop + 16 + 16 * s << "\" fill=\""
            << kColours[s % std::size(kColours)] << "\">" << EscapeXml(series[s].label)
            << "</text>\n";
    }
    out << "</g>\n";
    for (std::size_t s = 0; s < series.size(); ++s) {
        out << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\""
            << kColours[s % std::size(kColours)] << "\" points=\"";
        // One point per position step, so steps of the curve (dead zone, end stop) show.
        const int step = std::max(1, range / 500);
        // The lower bound of 1 on step keeps this loop moving when range is under 500, where the
        // division gives 0. A range of 1000 gives step 2 and 1001 points.
        for (int position = -range; position <= range; position += step) {
            out << xOf(position) << ',' << yOf(series[s].speedAt(position)) << ' ';
        }
        out << "\"/>\n";
    }
    out << "</svg>\n";
    return out.str();
}

}  // namespace vjm::tool
