#include "send/message_generator.h"

#include <algorithm>

#include "send/rfc3164_fields.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"

namespace pulsegram {

namespace {

[[noreturn]] void RefuseHostname(const std::string& fault) {
    throw EInvalidSyslogMessage("A host name drawn from the template is not an RFC 3164 HOSTNAME: " + fault + ".");
}

[[noreturn]] void RefuseTag(const std::string& fault) {
    throw EInvalidSyslogMessage("The template drew a TAG that cannot be: " + fault);
}

}  // namespace

MessageGenerator::MessageGenerator(const TrafficPlan& traffic, std::uint64_t seed, std::uint32_t stream,
                                   const MarkStream* mark, Rfc3164Header rfc3164)
    : rfc3164_(rfc3164),
      seed_(seed),
      stream_(stream),
      localHostname_(Rfc5424Message().Hostname()),
      random_(SeededRandom::OfBlock(seed, stream, 0)),
      mark_(mark) {
    std::vector<std::uint64_t> weights;
    const auto header = [&](const std::optional<HeaderText>& text) {
        Header made;
        if (!text) return made;
        if (text->isTemplate) {
            MessageTemplate compiled(text->text, *traffic.files);
            // A template without a field is fixed text, checked once rather than with every message.
            if (!compiled.Fixed()) {
                made.drawn.emplace(std::move(compiled));
                return made;
            }
            SeededRandom unused(0);
            made.fixed.emplace();
            compiled.Expand({}, unused, *made.fixed);
            return made;
        }
        made.fixed = text->text;
        return made;
    };
    for (const VariantPlan& plan : traffic.variants) {
        Variant& variant = variants_.emplace_back();
        if (plan.body) variant.body.emplace(*plan.body, *traffic.files);
        variant.hostname = header(plan.hostname);
        variant.appName = header(plan.appName);
        variant.procId = header(plan.procId);
        variant.msgId = header(plan.msgId);
        variant.facilities = plan.facility.codes;
        variant.facility = WeightedPick(plan.facility.weights);
        variant.severities = plan.severity.codes;
        variant.severity = WeightedPick(plan.severity.weights);
        weights.push_back(plan.weight);
        // The fixed parts are checked once, here; the drawn ones with each message.
        if (rfc3164_.hostname && variant.hostname.fixed)
            if (const std::string fault = Rfc3164HostnameFault(*variant.hostname.fixed); !fault.empty())
                RefuseHostname(fault);
        if (rfc3164_.tag && !variant.appName.drawn && !variant.procId.drawn) {
            const std::string appName = variant.appName.fixed.value_or(""), procId = variant.procId.fixed.value_or("");
            if (const std::string fault = Rfc3164TagFault(appName, procId); !fault.empty()) RefuseTag(fault);
            variant.fixedTag = Rfc3164TagPrefix(appName, procId);
        }
        std::size_t room = variant.body ? variant.body->MaxSize() : 0;
        for (const Header* made : {&variant.hostname, &variant.appName, &variant.procId, &variant.msgId})
            if (made->drawn) room += made->drawn->MaxSize();
        // "TAG[PID]: " of drawn ones.
        if (variant.appName.drawn || variant.procId.drawn)
            room +=
                (variant.appName.drawn ? variant.appName.drawn->MaxSize() : variant.appName.fixed.value_or("").size()) +
                (variant.procId.drawn ? variant.procId.drawn->MaxSize() : variant.procId.fixed.value_or("").size()) + 4;
        texts_.resize(std::max(texts_.size(), room));
    }
    pick_ = WeightedPick(weights);
}

char* MessageGenerator::Fill(Header& header, const TemplateContext& context, char* out,
                             std::optional<std::string_view>& text) {
    if (!header.drawn) {
        text = header.fixed ? std::optional<std::string_view>(*header.fixed) : std::nullopt;
        return out;
    }
    char* const end = header.drawn->Write(context, random_, out);
    text = std::string_view(out, static_cast<std::size_t>(end - out));
    return end;
}

void MessageGenerator::CheckRfc3164(const Variant& variant, GeneratedMessage& message, char*& out) const {
    if (rfc3164_.hostname && variant.hostname.drawn)
        if (const std::string fault = Rfc3164HostnameFault(*message.hostname); !fault.empty()) RefuseHostname(fault);
    if (!rfc3164_.tag) return;
    if (!variant.appName.drawn && !variant.procId.drawn) {
        message.tag = variant.fixedTag;
        return;
    }
    const std::string_view appName = message.appName.value_or(""), procId = message.procId.value_or("");
    if (const std::string fault = Rfc3164TagFault(appName, procId); !fault.empty()) RefuseTag(fault);
    char* const start = out;
    if (!appName.empty()) {
        out = std::copy(appName.begin(), appName.end(), out);
        if (!procId.empty()) {
            *out++ = '[';
            out = std::copy(procId.begin(), procId.end(), out);
            *out++ = ']';
        }
        *out++ = ':';
        *out++ = ' ';
    }
    message.tag = std::string_view(start, static_cast<std::size_t>(out - start));
}

const GeneratedMessage& MessageGenerator::Make(std::uint64_t number, const MessageTime& time,
                                               std::int64_t madeMicroseconds) {
    GeneratedMessage& message = message_;
    char* out = texts_.data();
    if ((number - 1) % kDrawBlock == 0) random_ = SeededRandom::OfBlock(seed_, stream_, (number - 1) / kDrawBlock);
    Variant& variant = variants_[pick_.Draw(random_)];
    TemplateContext context{number, time, madeMicroseconds, mark_, {}};
    message.facility = variant.facilities[variant.facility.Draw(random_)];
    message.severity = variant.severities[variant.severity.Draw(random_)];
    out = Fill(variant.hostname, context, out, message.hostname);
    context.hostname = message.hostname.value_or(localHostname_);
    out = Fill(variant.appName, context, out, message.appName);
    out = Fill(variant.procId, context, out, message.procId);
    out = Fill(variant.msgId, context, out, message.msgId);
    if (rfc3164_.hostname || rfc3164_.tag) CheckRfc3164(variant, message, out);
    message.hasBody = variant.body.has_value();
    message.bodyHasMark = message.hasBody && variant.body->HasMark();
    message.body =
        message.hasBody
            ? std::string_view(out, static_cast<std::size_t>(variant.body->Write(context, random_, out) - out))
            : std::string_view();
    return message;
}

}  // namespace pulsegram
