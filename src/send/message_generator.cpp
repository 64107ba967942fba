#include "send/message_generator.h"

#include <algorithm>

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
        std::size_t room = variant.body ? variant.body->MaxSize() : 0;
        for (const Header* made : {&variant.hostname, &variant.appName, &variant.procId, &variant.msgId})
            if (made->drawn) room += made->drawn->MaxSize();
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

const GeneratedMessage& MessageGenerator::Make(std::uint64_t number, const MessageTime& time,
                                               std::int64_t madeMicroseconds) {
    Variant& variant = variants_[pick_.Draw(random_)];
    const TemplateContext context{number, time, madeMicroseconds, mark_};
    message_.facility = variant.facilities[variant.facility.Draw(random_)];
    message_.severity = variant.severities[variant.severity.Draw(random_)];
    char* out = texts_.data();
    out = Fill(variant.hostname, context, out, message_.hostname);
    out = Fill(variant.appName, context, out, message_.appName);
    out = Fill(variant.procId, context, out, message_.procId);
    out = Fill(variant.msgId, context, out, message_.msgId);
    message_.hasBody = variant.body.has_value();
    message_.bodyHasMark = message_.hasBody && variant.body->HasMark();
    message_.body =
        message_.hasBody
            ? std::string_view(out, static_cast<std::size_t>(variant.body->Write(context, random_, out) - out))
            : std::string_view();
    return message_;
}

}  // namespace pulsegram
