#pragma once

#include <span>
#include <string_view>

namespace pulsegram {

// A format that pipelines parse, as a template file (syslog/traffic/template_file) that a user
// can print, copy and change: each written from the format's public description, its values
// drawn as a real device's vary.
struct Preset {
    std::string_view name;
    // One line, for the list of presets.
    std::string_view summary;
    std::string_view file;
};

std::span<const Preset> Presets();
// The preset of that name, or null.
const Preset* FindPreset(std::string_view name);

}  // namespace pulsegram
