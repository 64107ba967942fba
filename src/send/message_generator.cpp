#include "send/message_generator.h"

namespace pulsegram {

MessageGenerator::MessageGenerator(const TrafficPlan& traffic, std::uint64_t seed, std::uint32_t stream,
                                   const MarkStream* mark)
    : random_(SeededRandom::OfStream(seed, stream)), mark_(mark) {
    std::vector<std::uint64_t> weights;
    const auto header = [&](const std::optional<HeaderText>& text) {
        Header made;
        if (text && text->isTemplate)
            made.drawn.emplace(text->text, *traffic.files);
        else if (text)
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
    }
    pick_ = WeightedPick(weights);
}

void MessageGenerator::Fill(Header& header, const TemplateContext& context, std::optional<std::string>& out) {
    if (header.drawn) {
        if (!out) out.emplace();
        out->clear();
        header.drawn->Expand(context, random_, *out);
    } else {
        out = header.fixed;
    }
}

const GeneratedMessage& MessageGenerator::Make(std::uint64_t number, const MessageTime& time,
                                               std::int64_t madeMicroseconds) {
    Variant& variant = variants_[pick_.Draw(random_)];
    const TemplateContext context{number, time, madeMicroseconds, mark_};
    message_.facility = variant.facilities[variant.facility.Draw(random_)];
    message_.severity = variant.severities[variant.severity.Draw(random_)];
    Fill(variant.hostname, context, message_.hostname);
    Fill(variant.appName, context, message_.appName);
    Fill(variant.procId, context, message_.procId);
    Fill(variant.msgId, context, message_.msgId);
    message_.hasBody = variant.body.has_value();
    message_.bodyHasMark = message_.hasBody && variant.body->HasMark();
    message_.body.clear();
    if (variant.body) variant.body->Expand(context, random_, message_.body);
    return message_;
}

}  // namespace pulsegram
