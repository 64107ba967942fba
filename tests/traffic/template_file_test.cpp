#include "syslog/traffic/template_file.h"

#include <gtest/gtest.h>

#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

std::string Described(const TemplateSettings& settings) {
    std::string out;
    for (const auto& [key, value] : settings.values) out += "[" + key + "=" + value + "]";
    return out;
}

std::string Described(const TemplateFile& file) {
    std::string out = Described(file.common);
    for (const TemplateVariant& variant : file.variants)
        out += " variant " + std::to_string(variant.weight) + " " + Described(variant.settings);
    return out;
}

TEST(TemplateFile, CommonSettingsThenVariantsWithTheirWeights) {
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"body = hello ${seq}", "[body=hello ${seq}]"},
        {"# a comment\n\n   # another\nbody =   two  spaces kept at the end  \n",
         "[body=two  spaces kept at the end  ]"},
        {"body = crlf\r\n", "[body=crlf]"},
        {"facility = local4\nhostname = asa-${int:01..24}\n\n[variant 70]\nseverity = info\nbody = %ASA-6-302013: a "
         "# not a comment\n[variant]\nbody = b=c\n",
         "[facility=local4][hostname=asa-${int:01..24}] variant 70 [severity=info][body=%ASA-6-302013: a # not a "
         "comment] variant 1 [body=b=c]"},
        {"[variant 3]\n  app-name = sshd\n  procid = ${int:100..9999}\n  msgid = -\n  body = x\n",
         " variant 3 [app-name=sshd][procid=${int:100..9999}][msgid=-][body=x]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Described(ParseTemplateFile(c.text, "t")), c.read) << c.text;
}

TEST(TemplateFile, FaultsNameTheFileAndTheLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "f: the file gives no body, the message to make."},
        {"hostname = h\n", "f: the file gives no body, the message to make."},
        {"colour = red\nbody = x",
         "f, line 1: there is no setting \"colour\"; there are facility, severity, "
         "hostname, app-name, procid, msgid, body."},
        {"body = x\nbody = y", "f, line 2: body is set twice here."},
        {"just text",
         "f, line 1: a setting is \"key = value\", with one of facility, severity, hostname, app-name, "
         "procid, msgid, body."},
        {"[section]\nbody = x", "f, line 1: a section is [variant] or [variant WEIGHT], such as [variant 70]."},
        {"[variant 0]\nbody = x", "f, line 1: the weight of a variant is a whole number from 1 to 1000000."},
        {"[variant x]\nbody = x", "f, line 1: the weight of a variant is a whole number from 1 to 1000000."},
        {"body = x\n[variant]\nbody = y",
         "f: a body before the first [variant] would hold for every variant; give it in a variant."},
        {"[variant]\nbody = x\n[variant]\nseverity = err", "f: variant 2 gives no body."},
    };
    for (const auto& c : cases) {
        try {
            ParseTemplateFile(c.text, "f");
            ADD_FAILURE() << c.text << " was taken";
        } catch (const ETemplateError& error) {
            EXPECT_EQ(error.what(), c.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace pulsegram
