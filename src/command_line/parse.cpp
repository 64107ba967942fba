/*
 * Creates the CLI11 app that a caller then fills with options, and turns the outcomes of its parse
 * into a text, nothing or an EUsageError.
 */
#include "command_line/parse.h"

#include "command_line/usage_error.h"
#include "config.h"

namespace pulsegram {

std::unique_ptr<CLI::App> NewCommandLine(const std::string& program, const std::string& description,
                                         const std::string& footer) {
    auto app = std::make_unique<CLI::App>(description, program);
    app->footer(footer);
    app->set_version_flag("-V,--version", program + " " + config::kVersion);
    app->get_formatter()->column_width(34);
    // Options copy these defaults when they are added, so this must precede the caller's own.
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    return app;
}

std::optional<std::string> ParseOrTell(CLI::App& app, int argc, const char* const* argv) {
    try {
        // CLI11 derives its help and version exceptions from ParseError, so their handlers must
        // stand before that one.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return app.help();
    } catch (const CLI::CallForVersion& version) {
        return std::string(version.what()) + "\n";
    } catch (const CLI::ParseError& error) {
        throw EUsageError(error.what());
    }
    return std::nullopt;
}

}  // namespace pulsegram
