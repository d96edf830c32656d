// Drawing speed curves: camera speed (-100 to 100) over stick position
// (-range to range), as text for a terminal or as an SVG document.
//
// Pure functions of their input; safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vjm::tool {

struct CurveSeries {
    std::string label;
    // Speed at a stick position from -range to range.
    std::function<int(int position)> speedAt;
};

// A character plot `columns` wide and `rows` high (odd numbers keep 0 on a cell),
// one mark per series: '*', '+', 'o'.
std::string PlotText(const std::vector<CurveSeries>& series, int range, int columns = 81,
                     int rows = 21);

// A self-contained SVG document with a grid, axes, labels and one polyline per series.
std::string PlotSvg(const std::vector<CurveSeries>& series, int range);

}  // namespace vjm::tool
