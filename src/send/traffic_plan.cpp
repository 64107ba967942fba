#include "send/traffic_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line/names.h"
#include "command_line/usage_error.h"
#include "send/options.h"
#include "syslog/traffic/message_template.h"
#include "syslog/traffic/presets.h"
#include "syslog/traffic/template_error.h"
#include "syslog/traffic/template_file.h"
#include "syslog/traffic/weighted_list.h"

namespace pulsegram {
namespace {

[[noreturn]] void Refuse(const std::string& text) { throw EUsageError(text); }

constexpr std::size_t kLargestTemplateFile = 1 << 20;

// A template file of the user's, read only when it is a regular file, so that a named pipe
// given by mistake is refused rather than waited on.
std::string ReadTemplateFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) Refuse("Cannot open the template file \"" + path + "\": " + std::strerror(errno) + ".");
    std::string text;
    struct stat status {};
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && static_cast<std::size_t>(status.st_size) <= kLargestTemplateFile) {
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t read = ::read(descriptor, text.data() + got, text.size() - got);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) break;
            got += static_cast<std::size_t>(read);
        }
        text.resize(got);
    }
    close(descriptor);
    if (!regular) Refuse("The template file \"" + path + "\" is not a regular file.");
    if (static_cast<std::size_t>(status.st_size) > kLargestTemplateFile)
        Refuse("The template file \"" + path + "\" is larger than 1 MiB.");
    return text;
}

// The messages' file: the one given, or a body of one message, and what its errors are told as.
struct FileSource {
    TemplateFile file;
    std::string where;
};

std::optional<FileSource> ReadSource(const SendOptions& options) {
    try {
        if (options.templateText) {
            TemplateFile file;
            file.common.values.emplace_back("body", *options.templateText);
            return FileSource{std::move(file), "--template"};
        }
        if (!options.templateFile.empty()) {
            const std::string where = "The template file \"" + options.templateFile + "\"";
            return FileSource{ParseTemplateFile(ReadTemplateFile(options.templateFile), where), where};
        }
        if (!options.preset.empty()) {
            const Preset* preset = FindPreset(options.preset);
            if (preset == nullptr) {
                std::string names;
                for (const Preset& known : Presets()) names += (names.empty() ? "" : ", ") + std::string(known.name);
                Refuse("There is no preset \"" + options.preset + "\"; there are " + names +
                       " (--list-presets tells what each is).");
            }
            const std::string where = "The preset " + options.preset;
            return FileSource{ParseTemplateFile(preset->file, where), where};
        }
    } catch (const ETemplateError& error) {
        Refuse(error.what());
    }
    return std::nullopt;
}

template <typename Code>
CodeMix<Code> ParseMix(const std::string& text, Code (*parse)(std::string_view), const std::string& place) {
    CodeMix<Code> mix;
    if (text.find_first_of(",*") == std::string::npos) {
        mix.codes.push_back(parse(text));
        mix.weights.push_back(1);
        return mix;
    }
    try {
        for (const WeightedItem& item : ParseWeightedList(text, place)) {
            mix.codes.push_back(parse(item.text));
            mix.weights.push_back(item.weight);
        }
    } catch (const ETemplateError& error) {
        Refuse(error.what());
    }
    return mix;
}

// A header field of a variant: the command line's, else the variant's, else the file's
// common one, else the plan's own. Only the command line's may be fixed text: in a file every
// value is a template.
std::optional<HeaderText> Resolved(const std::optional<std::string>& given, const TemplateSettings* variant,
                                   const TemplateSettings& common, const char* key) {
    if (given) return HeaderText{*given, IsTemplateText(*given)};
    if (variant != nullptr)
        if (const std::string* value = variant->Find(key)) return HeaderText{*value, true};
    if (const std::string* value = common.Find(key)) return HeaderText{*value, true};
    return std::nullopt;
}

// Compiles every template of the plan once, so that a fault is told before anything is sent,
// and learns whether any draws at random.
void ExamineTemplates(TrafficPlan& traffic, const std::string& where, bool numbered) {
    for (std::size_t i = 0; i < traffic.variants.size(); ++i) {
        const VariantPlan& variant = traffic.variants[i];
        const std::string place =
            traffic.variants.size() > 1 ? where + ", variant " + std::to_string(i + 1) + ", " : where + ", ";
        const std::pair<const char*, std::optional<HeaderText>> parts[] = {
            {"body", variant.body ? std::optional(HeaderText{*variant.body, true}) : std::nullopt},
            {"hostname", variant.hostname},
            {"app-name", variant.appName},
            {"procid", variant.procId},
            {"msgid", variant.msgId}};
        for (const auto& [key, part] : parts) {
            if (!part || !part->isTemplate) continue;
            try {
                const MessageTemplate compiled(part->text, *traffic.files);
                traffic.draws = traffic.draws || compiled.Draws();
                if (compiled.NeedsMark() && !numbered)
                    Refuse(place + key +
                           ": ${mark} is the mark of a numbered run: give --sequence, or put it in "
                           "${if-sequence:...}.");
            } catch (const ETemplateError& error) {
                Refuse(place + key + ": " + error.what());
            }
        }
    }
}

}  // namespace

bool IsTemplateText(const std::string& value) { return value.find("${") != std::string::npos; }

std::optional<TrafficPlan> PlanTraffic(const SendOptions& options, const SendPlan& plan) {
    const std::optional<FileSource> source = ReadSource(options);
    const auto optionalText = [](const std::string& value) {
        return value.empty() ? std::nullopt : std::optional<std::string>(value);
    };
    const std::optional<std::string> given[] = {options.hostname, optionalText(options.rfc5424.appName),
                                                optionalText(options.rfc5424.procId),
                                                optionalText(options.rfc5424.msgId)};
    const bool givenTemplate = std::any_of(std::begin(given), std::end(given),
                                           [](const auto& value) { return value && IsTemplateText(*value); });
    const auto isMix = [](const std::optional<std::string>& value) {
        return value && value->find_first_of(",*") != std::string::npos;
    };
    if (!source && !givenTemplate && !isMix(options.facility) && !isMix(options.severity)) return std::nullopt;

    TrafficPlan traffic;
    traffic.files = std::make_shared<LineFiles>();
    const TemplateFile file = source ? source->file : TemplateFile{};
    const std::string where = source ? source->where : "The header";
    std::vector<const TemplateSettings*> variantSettings;
    std::vector<std::uint64_t> weights;
    if (file.variants.empty()) {
        variantSettings.push_back(nullptr);
        weights.push_back(1);
    }
    for (const TemplateVariant& variant : file.variants) {
        variantSettings.push_back(&variant.settings);
        weights.push_back(variant.weight);
    }
    for (std::size_t i = 0; i < variantSettings.size(); ++i) {
        const TemplateSettings* settings = variantSettings[i];
        VariantPlan& variant = traffic.variants.emplace_back();
        variant.weight = weights[i];
        if (const std::string* body = settings ? settings->Find("body") : file.common.Find("body"))
            variant.body = *body;
        variant.hostname = Resolved(given[0], settings, file.common, "hostname");
        variant.appName = Resolved(given[1], settings, file.common, "app-name");
        variant.procId = Resolved(given[2], settings, file.common, "procid");
        variant.msgId = Resolved(given[3], settings, file.common, "msgid");
        // The plan's own fixed host name, or none where RFC 5424 names the local host itself.
        if (!variant.hostname && plan.hostname) variant.hostname = HeaderText{*plan.hostname, false};
        const auto code = [&](const std::optional<std::string>& option, const char* key) -> std::optional<std::string> {
            if (option) return option;
            if (settings != nullptr)
                if (const std::string* value = settings->Find(key)) return *value;
            if (const std::string* value = file.common.Find(key)) return *value;
            return std::nullopt;
        };
        const std::optional<std::string> facility = code(options.facility, "facility");
        const std::optional<std::string> severity = code(options.severity, "severity");
        variant.facility = facility ? ParseMix(*facility, ParseFacility, where + ", facility: ")
                                    : CodeMix<TIdSyslogFacility>{{plan.facility}, {1}};
        variant.severity = severity ? ParseMix(*severity, ParseSeverity, where + ", severity: ")
                                    : CodeMix<TIdSyslogSeverity>{{plan.severity}, {1}};
        traffic.draws = traffic.draws || variant.facility.codes.size() > 1 || variant.severity.codes.size() > 1;
    }
    traffic.draws = traffic.draws || traffic.variants.size() > 1;
    ExamineTemplates(traffic, where, plan.sequence);
    return traffic;
}

std::optional<std::string> PresetListing(const SendOptions& options) {
    if (options.listPresets) {
        std::string listing;
        for (const Preset& preset : Presets()) {
            std::string name(preset.name);
            name.resize(std::max<std::size_t>(name.size() + 2, 18), ' ');
            listing += name + std::string(preset.summary) + "\n";
        }
        return listing;
    }
    if (!options.printPreset.empty()) {
        const Preset* preset = FindPreset(options.printPreset);
        if (preset == nullptr)
            Refuse("There is no preset \"" + options.printPreset + "\" (--list-presets lists them).");
        return std::string(preset->file);
    }
    return std::nullopt;
}

}  // namespace pulsegram
