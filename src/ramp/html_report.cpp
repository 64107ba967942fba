#include "ramp/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <kainjow/mustache.hpp>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ramp/ramp_table.h"
#include "ramp/step_fields.h"

namespace pulsegram {
namespace {

namespace mustache = kainjow::mustache;

// The page's one template: the library escapes every value it is given, so a command line or
// an address can hold any text. The plots are drawn here as SVG, from coordinates worked out in
// this file: a plotting library would be a second toolchain or a script in the page, and the page
// is to run none.
constexpr const char* kPage = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Pulsegram ramp</title>
<style>
body { font-family: sans-serif; margin: 2em; color: #222; background: #fff; }
dl { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }
dt { font-weight: bold; }
dd { margin: 0; }
code { white-space: pre-wrap; word-break: break-all; }
figure { margin: 2em 0; }
figcaption { font-weight: bold; margin-bottom: 0.5em; }
svg text { font-size: 12px; fill: #222; }
.axis line, .axis path { stroke: #222; }
.grid line { stroke: #ddd; }
.loss { fill: #d62728; stroke: #d62728; }
.p50 { fill: #1f77b4; stroke: #1f77b4; }
.p99 { fill: #ff7f0e; stroke: #ff7f0e; }
circle.short { fill: #fff; stroke-width: 1.5; }
.legend .short { stroke: #222; }
.median { fill: none; stroke-width: 2; }
.limit rect { fill: #2ca02c; fill-opacity: 0.15; stroke: #2ca02c; }
.limit text { fill: #1a661a; }
table { border-collapse: collapse; font-size: 0.85em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: right; }
th { background: #f2f2f2; }
tr.short td { background: #fff4e0; }
</style>
</head>
<body>
<h1>Pulsegram ramp</h1>
<dl id="run">
<dt>Command line</dt><dd><code>{{command_line}}</code></dd>
<dt>To</dt><dd>{{to}}</dd>
<dt>Listen</dt><dd>{{listen}}</dd>
<dt>Run</dt><dd>{{run}}</dd>
<dt>Seed</dt><dd>{{seed}}</dd>
<dt>Started</dt><dd>{{started}}</dd>
<dt>Step time</dt><dd>{{step_seconds}} s</dd>
<dt>Drain wait</dt><dd>{{drain_seconds}} s</dd>
<dt>Repeats</dt><dd>{{repeats}}</dd>
</dl>
<section id="limit">
{{#limit_lines}}
<p>{{.}}</p>
{{/limit_lines}}
</section>
{{#plots}}
<figure>
<figcaption>{{title}}</figcaption>
{{#empty}}
<p id="{{id}}" class="empty">{{empty_text}}</p>
{{/empty}}
{{^empty}}
<svg id="{{id}}" xmlns="http://www.w3.org/2000/svg" width="{{width}}" height="{{height}}" viewBox="0 0 {{width}} {{height}}">
<g class="grid">
{{#y_ticks}}
<line x1="{{left}}" x2="{{right}}" y1="{{at}}" y2="{{at}}"/>
{{/y_ticks}}
</g>
{{#limit}}
<g class="limit"><rect x="{{x}}" y="{{top}}" width="{{width}}" height="{{height}}"/><text x="{{label_x}}" y="{{label_y}}" text-anchor="{{anchor}}">{{label}}</text></g>
{{/limit}}
<g class="axis">
<line x1="{{left}}" x2="{{right}}" y1="{{bottom}}" y2="{{bottom}}"/>
<line x1="{{left}}" x2="{{left}}" y1="{{top}}" y2="{{bottom}}"/>
{{#x_ticks}}
<line x1="{{at}}" x2="{{at}}" y1="{{bottom}}" y2="{{tick_end}}"/><text x="{{at}}" y="{{label_at}}" text-anchor="middle">{{label}}</text>
{{/x_ticks}}
{{#y_ticks}}
<line x1="{{tick_end}}" x2="{{left}}" y1="{{at}}" y2="{{at}}"/><text x="{{label_at}}" y="{{at}}" dy="0.35em" text-anchor="end">{{label}}</text>
{{/y_ticks}}
<text x="{{x_label_x}}" y="{{x_label_y}}" text-anchor="middle">offered rate, messages/s</text>
<text transform="translate({{y_label_x}},{{y_label_y}}) rotate(-90)" text-anchor="middle">{{y_label}}</text>
</g>
{{#series}}
<g class="series {{class}}">
<polyline class="median {{class}}" points="{{median}}"/>
{{#points}}
<circle class="point {{class}}{{#short}} short{{/short}}" cx="{{x}}" cy="{{y}}" r="4"><title>{{title}}</title></circle>
{{/points}}
</g>
{{/series}}
<g class="legend">
{{#legend}}
{{#line}}<line class="median {{class}}" x1="{{line_from}}" x2="{{line_to}}" y1="{{y}}" y2="{{y}}"/>{{/line}}<circle class="swatch {{class}}" cx="{{x}}" cy="{{y}}" r="4"/><text x="{{text_x}}" y="{{y}}" dy="0.35em">{{name}}</text>
{{/legend}}
</g>
</svg>
<p class="note">A point is a step; the line goes through each rate's median.</p>
{{/empty}}
</figure>
{{/plots}}
<table id="steps">
<thead><tr>{{#columns}}<th data-field="{{field}}">{{label}}</th>{{/columns}}</tr></thead>
<tbody>
{{#rows}}
<tr{{#short}} class="short"{{/short}}>{{#cells}}<td>{{.}}</td>{{/cells}}</tr>
{{/rows}}
</tbody>
</table>
</body>
</html>
)page";

constexpr double kWidth = 760;
constexpr double kHeight = 340;
constexpr double kLeft = 70;
constexpr double kRight = kWidth - 20;
constexpr double kTop = 24;
constexpr double kBottom = kHeight - 50;

std::string Coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Plain(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// An axis from 0 to a round number at or above the highest value, in steps of 1, 2 or 5 times
// a power of ten.
struct Axis {
    double top;
    std::vector<double> ticks;
};

Axis RoundAxis(double highest) {
    if (!(highest > 0)) highest = 1;
    const double rough = highest / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double scaled = rough / power;
    const double step = (scaled <= 1 ? 1 : scaled <= 2 ? 2 : scaled <= 5 ? 5 : 10) * power;
    const int count = static_cast<int>(std::ceil(highest / step - 1e-9));
    Axis axis{count * step, {}};
    // Multiples rather than sums, so that 0.1 steps do not drift to 0.30000000000000004.
    for (int i = 0; i <= count; ++i) axis.ticks.push_back(i * step);
    return axis;
}

// One value of a step to plot.
struct Sample {
    const StepResult* step;
    double value;
    std::string title;
};

struct Series {
    const char* cssClass;
    const char* name;
    std::vector<Sample> samples;
};

struct PlotText {
    const char* id;
    const char* title;
    const char* yLabel;
    const char* empty;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

mustache::data LimitMark(const RampLimit& limit, const std::function<double(double)>& x) {
    std::optional<std::uint64_t> from = limit.highestLossless, to = limit.firstLosing;
    std::string label;
    if (from && to)
        label = "limit: lossless to " + RateText(*from) + ", loss at " + RateText(*to);
    else if (to)
        label = "first loss at " + RateText(*to);
    else if (from)
        label = "lossless to " + RateText(*from);
    else
        return false;
    const double left = x(static_cast<double>(from.value_or(*to)));
    const double right = x(static_cast<double>(to.value_or(*from)));
    // A single rate is a line rather than a band.
    const double width = std::max(right - left, 2.0);
    const double middle = left + width / 2;
    const char* anchor = middle < kLeft + 150 ? "start" : middle > kRight - 150 ? "end" : "middle";
    return mustache::object{{"x", Coordinate(left)},
                            {"top", Coordinate(kTop)},
                            {"width", Coordinate(width)},
                            {"height", Coordinate(kBottom - kTop)},
                            {"label_x", Coordinate(middle)},
                            {"label_y", Coordinate(kTop - 8)},
                            {"anchor", anchor},
                            {"label", label}};
}

mustache::data Plot(const PlotText& text, const std::vector<Series>& series, const RampResult& result) {
    mustache::data plot = mustache::object{{"id", text.id}, {"title", text.title}};
    const bool anything = std::any_of(series.begin(), series.end(), [](const Series& s) { return !s.samples.empty(); });
    plot.set("empty", !anything);
    plot.set("empty_text", text.empty);
    if (!anything) return plot;
    std::uint64_t highestRate = 0;
    for (const StepResult& step : result.steps) highestRate = std::max(highestRate, step.offeredRate);
    double highestValue = 0;
    for (const Series& s : series)
        for (const Sample& sample : s.samples) highestValue = std::max(highestValue, sample.value);
    const Axis xAxis = RoundAxis(static_cast<double>(highestRate));
    const Axis yAxis = RoundAxis(highestValue);
    const auto x = [&xAxis](double rate) { return kLeft + (kRight - kLeft) * rate / xAxis.top; };
    const auto y = [&yAxis](double value) { return kBottom - (kBottom - kTop) * value / yAxis.top; };

    for (const auto& [name, value] : {std::pair{"width", kWidth},
                                      {"height", kHeight},
                                      {"left", kLeft},
                                      {"right", kRight},
                                      {"top", kTop},
                                      {"bottom", kBottom}})
        plot.set(name, Coordinate(value));
    mustache::data xTicks = mustache::data::type::list, yTicks = mustache::data::type::list;
    for (const double tick : xAxis.ticks)
        xTicks.push_back(mustache::object{{"at", Coordinate(x(tick))},
                                          {"tick_end", Coordinate(kBottom + 5)},
                                          {"label_at", Coordinate(kBottom + 18)},
                                          {"label", Plain(tick)}});
    for (const double tick : yAxis.ticks)
        yTicks.push_back(mustache::object{{"at", Coordinate(y(tick))},
                                          {"tick_end", Coordinate(kLeft - 5)},
                                          {"label_at", Coordinate(kLeft - 8)},
                                          {"label", Plain(tick)}});
    plot.set("x_ticks", xTicks);
    plot.set("y_ticks", yTicks);
    plot.set("x_label_x", Coordinate((kLeft + kRight) / 2));
    plot.set("x_label_y", Coordinate(kBottom + 40));
    plot.set("y_label_x", Coordinate(18));
    plot.set("y_label_y", Coordinate((kTop + kBottom) / 2));
    plot.set("y_label", text.yLabel);
    plot.set("limit", LimitMark(result.limit, x));

    // What the legend names, top down: each series, then the hollow point of a rate not reached.
    struct Entry {
        const char* cssClass;
        const char* name;
        bool line;
    };
    std::vector<Entry> entries;
    mustache::data drawn = mustache::data::type::list;
    bool anyShort = false;
    for (const Series& s : series) {
        std::map<std::uint64_t, std::vector<double>> byRate;
        mustache::data points = mustache::data::type::list;
        for (const Sample& sample : s.samples) {
            byRate[sample.step->offeredRate].push_back(sample.value);
            // Repeats at one rate stand a few pixels apart, so that equal values do not hide
            // one another.
            const double apart = 4.0 * (sample.step->repeat - (result.repeats + 1) / 2.0);
            points.push_back(
                mustache::object{{"x", Coordinate(x(static_cast<double>(sample.step->offeredRate)) + apart)},
                                 {"y", Coordinate(y(sample.value))},
                                 {"short", !sample.step->rateReached},
                                 {"title", sample.title}});
            anyShort = anyShort || !sample.step->rateReached;
        }
        std::string median;
        for (const auto& [rate, values] : byRate) {
            if (!median.empty()) median += ' ';
            median += Coordinate(x(static_cast<double>(rate))) + "," + Coordinate(y(Median(values)));
        }
        drawn.push_back(mustache::object{{"class", s.cssClass}, {"median", median}, {"points", points}});
        entries.push_back({s.cssClass, s.name, true});
    }
    if (anyShort) entries.push_back({"short", "rate not reached", false});
    plot.set("series", drawn);
    mustache::data legend = mustache::data::type::list;
    double row = kTop + 14;
    for (const Entry& entry : entries) {
        legend.push_back(mustache::object{{"class", entry.cssClass},
                                          {"name", entry.name},
                                          {"line", entry.line},
                                          {"line_from", Coordinate(kLeft + 8)},
                                          {"line_to", Coordinate(kLeft + 32)},
                                          {"x", Coordinate(kLeft + 20)},
                                          {"text_x", Coordinate(kLeft + 40)},
                                          {"y", Coordinate(row)}});
        row += 16;
    }
    plot.set("legend", legend);
    return plot;
}

std::string StepTitle(const StepResult& step, const std::string& value) {
    return "step " + std::to_string(step.step) + ", repeat " + std::to_string(step.repeat) + ", " +
           RateText(step.offeredRate) + ": " + value;
}

mustache::data LossPlot(const RampResult& result) {
    Series loss{"loss", "lost %", {}};
    for (const StepResult& step : result.steps)
        if (const std::optional<double> percent = LostPercent(step))
            loss.samples.push_back(
                {&step, *percent, StepTitle(step, *FieldNamed(FieldsOf(step), "lost_percent").text + " % lost")});
    return Plot({"loss-plot", "Messages lost against the offered rate", "lost, % of sent",
                 "Nothing counted the messages at the far end: there is no loss to plot."},
                {loss}, result);
}

mustache::data LatencyPlot(const RampResult& result) {
    Series p50{"p50", "p50", {}}, p99{"p99", "p99", {}};
    for (const StepResult& step : result.steps) {
        if (!step.arrival || !step.arrival->latency) continue;
        const StepFields fields = FieldsOf(step);
        p50.samples.push_back(
            {&step, step.arrival->latency->p50, StepTitle(step, "p50 " + *FieldNamed(fields, "p50").text + " ms")});
        p99.samples.push_back(
            {&step, step.arrival->latency->p99, StepTitle(step, "p99 " + *FieldNamed(fields, "p99").text + " ms")});
    }
    return Plot({"latency-plot", "Latency against the offered rate", "latency, ms",
                 "No message told when it was sent: there is no latency to plot."},
                {p50, p99}, result);
}

// The table's columns are the JSON's steps' fields, named by their JSON paths, and its cells the
// JSON's texts: "-" for null, "yes" and "no" for true and false.
void AddStepsTable(mustache::data& page, const RampResult& result) {
    mustache::data columns = mustache::data::type::list, rows = mustache::data::type::list;
    const StepFields names = FieldsOf(StepResult{});
    for (const StepField& field : names.counts)
        columns.push_back(mustache::object{{"field", field.name}, {"label", field.label}});
    for (const StepField& field : names.latency)
        columns.push_back(mustache::object{{"field", std::string("latency_ms.") + field.name}, {"label", field.label}});
    for (const StepResult& step : result.steps) {
        const StepFields fields = FieldsOf(step);
        mustache::data cells = mustache::data::type::list;
        for (const auto* group : {&fields.counts, &fields.latency})
            for (const StepField& field : *group) {
                const std::string text = field.text.value_or("-");
                cells.push_back(text == "true" ? "yes" : text == "false" ? "no" : text);
            }
        rows.push_back(mustache::object{{"short", !step.rateReached}, {"cells", cells}});
    }
    page.set("columns", columns);
    page.set("rows", rows);
}

}  // namespace

std::string RampHtmlReport(const RampResult& result) {
    mustache::mustache page(kPage);
    if (!page.is_valid()) throw std::logic_error("The report's template is not valid: " + page.error_message());
    mustache::data lines = mustache::data::type::list;
    for (const std::string& line : RampLimitLines(result)) lines.push_back(line);
    mustache::data data = mustache::object{
        {"command_line", result.commandLine},
        {"to", result.to},
        {"listen", result.listen.empty() ? "nothing: the ramp only sent" : result.listen},
        {"run", result.run},
        {"seed", result.seed ? std::to_string(*result.seed) : "none drawn"},
        {"started", result.started},
        {"step_seconds", Plain(result.stepSeconds)},
        {"drain_seconds", Plain(result.drainSeconds)},
        {"repeats", std::to_string(result.repeats)},
        {"limit_lines", lines},
        {"plots", mustache::list{LossPlot(result), LatencyPlot(result)}},
    };
    AddStepsTable(data, result);
    return page.render(data);
}

}  // namespace pulsegram
