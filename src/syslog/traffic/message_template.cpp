#include "syslog/traffic/message_template.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "syslog/message/rfc5424_message.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/traffic/dictionaries.h"
#include "syslog/traffic/template_error.h"
#include "syslog/traffic/time_layout.h"
#include "syslog/traffic/value_filter.h"
#include "syslog/traffic/weighted_list.h"

namespace pulsegram {

class MessageTemplate::Field {
public:
    virtual ~Field() = default;
    // Writes the field's value at out, in at most MaxSize() bytes; returns the end.
    virtual char* Write(const TemplateContext& context, SeededRandom& random, char* out) = 0;
    virtual std::size_t MaxSize() const = 0;
};

namespace {

using Field = MessageTemplate::Field;

constexpr std::size_t kLongestDecimal = 20;

char* WriteDecimal(char* out, std::uint64_t value) { return std::to_chars(out, out + kLongestDecimal, value).ptr; }

// The decimal text of every byte, as the commonest field of network logs, an IPv4 address, needs
// four of them a message: up to 3 digits and their count.
struct OctetText {
    char digits[3];
    unsigned char size;
};

constexpr std::array<OctetText, 256> kOctets = [] {
    std::array<OctetText, 256> octets{};
    for (unsigned value = 0; value < 256; ++value) {
        OctetText& text = octets[value];
        if (value >= 100) text.digits[text.size++] = static_cast<char>('0' + value / 100);
        if (value >= 10) text.digits[text.size++] = static_cast<char>('0' + value / 10 % 10);
        text.digits[text.size++] = static_cast<char>('0' + value % 10);
    }
    return octets;
}();

char* WriteOctet(char* out, unsigned value) {
    const OctetText& text = kOctets[value];
    // Three bytes always, of which the octet's own count stand.
    out[0] = text.digits[0];
    out[1] = text.digits[1];
    out[2] = text.digits[2];
    return out + text.size;
}

// Most texts of a template are a few bytes long: two copies of fixed size that may overlap cost
// less than a call of memcpy, which is what a copy of a size not known beforehand becomes.
char* WriteText(char* out, std::string_view text) {
    const char* const from = text.data();
    const std::size_t size = text.size();
    if (size >= 8 && size <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + size - 4, from + size - 4, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) out[i] = from[i];
    } else {
        std::memcpy(out, from, size);
    }
    return out + size;
}

// What a field's text says of where it stands, for every error about it.
std::string FieldPlace(std::string_view field) { return "${" + std::string(field) + "}: "; }

[[noreturn]] void Refuse(std::string_view field, const std::string& why) {
    throw ETemplateError(FieldPlace(field) + why);
}

class NumberField : public Field {
public:
    char* Write(const TemplateContext& context, SeededRandom&, char* out) override {
        return WriteDecimal(out, context.number);
    }
    std::size_t MaxSize() const override { return kLongestDecimal; }
};

class HostnameField : public Field {
public:
    char* Write(const TemplateContext& context, SeededRandom&, char* out) override {
        return WriteText(out, context.hostname.substr(0, kRfc5424HostnameMax));
    }
    std::size_t MaxSize() const override { return kRfc5424HostnameMax; }
};

class MarkField : public Field {
public:
    char* Write(const TemplateContext& context, SeededRandom&, char* out) override {
        // A run that is not numbered has no mark: the plan refuses a bare ${mark} there.
        if (context.mark == nullptr) return out;
        return WriteEmbeddedSequenceMark(out, context.number, context.mark->run, context.mark->stream,
                                         context.madeMicroseconds, context.mark->offer);
    }
    std::size_t MaxSize() const override { return kLongestEmbeddedMark; }
};

class IfSequenceField : public Field {
public:
    explicit IfSequenceField(MessageTemplate inner) : inner_(std::move(inner)) {}
    char* Write(const TemplateContext& context, SeededRandom& random, char* out) override {
        return context.mark != nullptr ? inner_.Write(context, random, out) : out;
    }
    std::size_t MaxSize() const override { return inner_.MaxSize(); }

private:
    MessageTemplate inner_;
};

class TimeField : public Field {
public:
    TimeField(std::string_view layout, bool utc) : layout_(layout, utc) {}
    char* Write(const TemplateContext& context, SeededRandom&, char* out) override {
        return layout_.Write(context.time, out);
    }
    std::size_t MaxSize() const override { return layout_.MaxSize(); }

private:
    TimeLayout layout_;
};

class IntegerField : public Field {
public:
    IntegerField(std::string_view arguments, std::string_view field) {
        const std::size_t dots = arguments.find("..");
        if (dots == std::string_view::npos) Refuse(field, "give a range, such as ${int:1..100} or ${int:001..500}.");
        const std::string_view lowText = arguments.substr(0, dots);
        const std::string_view highText = arguments.substr(dots + 2);
        low_ = Bound(lowText, field);
        const std::int64_t high = Bound(highText, field);
        if (high < low_) Refuse(field, "the first bound is above the second.");
        span_ = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low_) + 1;
        const auto padded = [](std::string_view text) { return text.size() > 1 && text[0] == '0'; };
        if (padded(lowText) || padded(highText)) {
            if (low_ < 0) Refuse(field, "a range below 0 is not padded with zeros.");
            width_ = std::max(lowText.size(), highText.size());
        }
    }

    char* Write(const TemplateContext&, SeededRandom& random, char* out) override {
        // A span of the whole 64 bits wraps to 0: every value is drawn.
        const std::uint64_t offset = span_ == 0 ? random.Next() : random.Below(span_);
        const auto value = static_cast<std::int64_t>(static_cast<std::uint64_t>(low_) + offset);
        char* const end = std::to_chars(out, out + kLongestDecimal + 1, value).ptr;
        const auto length = static_cast<std::size_t>(end - out);
        if (length >= width_) return end;
        // Zeros in front, to the bounds' width.
        std::copy_backward(out, end, out + width_);
        std::fill(out, out + (width_ - length), '0');
        return out + width_;
    }
    std::size_t MaxSize() const override { return std::max(kLongestDecimal + 1, width_); }

private:
    static std::int64_t Bound(std::string_view text, std::string_view field) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            Refuse(field, "\"" + std::string(text) + "\" is not a whole number of 64 bits.");
        return value;
    }

    std::int64_t low_ = 0;
    std::uint64_t span_ = 1;
    std::size_t width_ = 0;
};

// Nets of one family, each as likely as its weight, and an address in the one drawn: its first
// bits fixed, the rest drawn below a bound (a CIDR net's hosts, or a range's size).
class AddressField : public Field {
public:
    AddressField(bool ipv6, std::string_view arguments, std::string_view field) : ipv6_(ipv6) {
        if (arguments.empty())
            Refuse(field, ipv6 ? "give a net, such as ${ipv6:2001:db8::/32}."
                               : "give a net or a range, such as ${ipv4:10.0.0.0/8} or ${ipv4:10.0.0.5..10.0.0.9}.");
        std::vector<std::uint64_t> weights;
        for (const WeightedItem& item : ParseWeightedList(arguments, FieldPlace(field))) {
            nets_.push_back(ReadNet(item.text, field));
            weights.push_back(item.weight);
        }
        pick_ = WeightedPick(weights);
    }

    char* Write(const TemplateContext&, SeededRandom& random, char* out) override {
        const Net& net = nets_[pick_.Draw(random)];
        if (!ipv6_) {
            const std::uint32_t value = net.firstIpv4 + static_cast<std::uint32_t>(random.Below(net.count));
            out = WriteOctet(out, value >> 24);
            *out++ = '.';
            out = WriteOctet(out, (value >> 16) & 0xff);
            *out++ = '.';
            out = WriteOctet(out, (value >> 8) & 0xff);
            *out++ = '.';
            return WriteOctet(out, value & 0xff);
        }
        std::array<unsigned char, 16> address = net.first;
        // The bits after the prefix, drawn 64 at a time.
        const std::uint64_t high = random.Next(), low = random.Next();
        for (int i = 0; i < 16; ++i) {
            const int bit = i * 8;
            if (bit + 8 <= net.prefix) continue;
            const std::uint64_t word = i < 8 ? high : low;
            auto drawn = static_cast<unsigned char>(word >> ((7 - i % 8) * 8));
            if (bit < net.prefix) drawn &= static_cast<unsigned char>(0xff >> (net.prefix - bit));
            address[static_cast<std::size_t>(i)] |= drawn;
        }
        char text[INET6_ADDRSTRLEN];
        return WriteText(out, inet_ntop(AF_INET6, address.data(), text, sizeof text));
    }
    std::size_t MaxSize() const override { return ipv6_ ? INET6_ADDRSTRLEN : 15; }

private:
    struct Net {
        std::array<unsigned char, 16> first{};
        int prefix = 0;
        // IPv4: the first address as a number, and how many addresses from it on.
        std::uint32_t firstIpv4 = 0;
        std::uint64_t count = 1;
    };

    static std::uint32_t Ipv4Of(const std::array<unsigned char, 16>& bytes) {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
               bytes[3];
    }

    static std::array<unsigned char, 16> Ipv4Bytes(std::uint32_t value) {
        return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    }

    Net ReadNet(std::string_view item, std::string_view field) const {
        const int family = ipv6_ ? AF_INET6 : AF_INET;
        const auto parse = [&](std::string_view text) {
            std::array<unsigned char, 16> bytes{};
            if (inet_pton(family, std::string(text).c_str(), bytes.data()) != 1)
                Refuse(field, "\"" + std::string(text) + "\" is not an " + (ipv6_ ? "IPv6" : "IPv4") + " address.");
            return bytes;
        };
        Net net;
        if (const std::size_t dots = item.find(".."); !ipv6_ && dots != std::string_view::npos) {
            const std::uint32_t first = Ipv4Of(parse(item.substr(0, dots)));
            const std::uint32_t last = Ipv4Of(parse(item.substr(dots + 2)));
            if (last < first) Refuse(field, "the range " + std::string(item) + " ends before it starts.");
            net.first = Ipv4Bytes(first);
            net.firstIpv4 = first;
            net.count = std::uint64_t{last} - first + 1;
            return net;
        }
        const std::size_t slash = item.find('/');
        const int bits = ipv6_ ? 128 : 32;
        int prefix = bits;
        if (slash != std::string_view::npos) {
            const std::string_view length = item.substr(slash + 1);
            const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), prefix);
            if (length.empty() || error != std::errc() || end != length.data() + length.size() || prefix < 0 ||
                prefix > bits)
                Refuse(field,
                       "\"" + std::string(item) + "\" has no prefix length from 0 to " + std::to_string(bits) + ".");
        }
        net.first = parse(item.substr(0, slash));
        net.prefix = prefix;
        // The net's own first address: bits after the prefix cleared.
        for (int i = 0; i < 16; ++i) {
            const int bit = i * 8;
            if (bit >= prefix)
                net.first[static_cast<std::size_t>(i)] = 0;
            else if (bit + 8 > prefix)
                net.first[static_cast<std::size_t>(i)] &= static_cast<unsigned char>(0xff << (bit + 8 - prefix));
        }
        if (!ipv6_) {
            net.count = std::uint64_t{1} << (32 - prefix);
            // A net of hosts leaves out its own address and its broadcast, as no host has them.
            if (prefix <= 30) {
                net.first = Ipv4Bytes(Ipv4Of(net.first) + 1);
                net.count -= 2;
            }
            net.firstIpv4 = Ipv4Of(net.first);
        }
        return net;
    }

    bool ipv6_;
    std::vector<Net> nets_;
    WeightedPick pick_{{1}};
};

// One of a list of texts, by weight: a choice's items, a file's lines, a dictionary's words.
class PoolField : public Field {
public:
    PoolField(std::vector<std::string> items, const std::vector<std::uint64_t>& weights)
        : owned_(std::make_shared<const std::vector<std::string>>(std::move(items))), pool_(*owned_), pick_(weights) {
        Measure();
    }
    explicit PoolField(std::span<const std::string> pool)
        : pool_(pool), pick_(std::vector<std::uint64_t>(pool.size(), 1)) {
        Measure();
    }
    explicit PoolField(std::shared_ptr<const std::vector<std::string>> lines)
        : owned_(std::move(lines)), pool_(*owned_), pick_(std::vector<std::uint64_t>(pool_.size(), 1)) {
        Measure();
    }

    char* Write(const TemplateContext&, SeededRandom& random, char* out) override {
        return WriteText(out, pool_[pick_.Draw(random)]);
    }
    std::size_t MaxSize() const override { return longest_; }

private:
    void Measure() {
        for (const std::string& item : pool_) longest_ = std::max(longest_, item.size());
    }

    std::shared_ptr<const std::vector<std::string>> owned_;
    std::span<const std::string> pool_;
    WeightedPick pick_;
    std::size_t longest_ = 0;
};

PoolField ChoiceOf(std::string_view arguments, std::string_view field) {
    if (arguments.empty()) Refuse(field, "give the items, such as ${choice:GET*8,POST*2,DELETE}.");
    std::vector<std::string> items;
    std::vector<std::uint64_t> weights;
    for (WeightedItem& item : ParseWeightedList(arguments, FieldPlace(field))) {
        items.push_back(std::move(item.text));
        weights.push_back(item.weight);
    }
    return PoolField(std::move(items), weights);
}

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) pairs[byte] = {kHexDigits[byte & 15], kHexDigits[byte >> 4]};
    return pairs;
}();

class HexField : public Field {
public:
    HexField(std::string_view arguments, std::string_view field) {
        const auto [end, error] = std::from_chars(arguments.data(), arguments.data() + arguments.size(), digits_);
        if (arguments.empty() || error != std::errc() || end != arguments.data() + arguments.size() || digits_ < 1 ||
            digits_ > 256)
            Refuse(field, "give how many digits, from 1 to 256, such as ${hex:16}.");
    }

    char* Write(const TemplateContext&, SeededRandom& random, char* out) override {
        std::size_t left = digits_;
        while (left > 0) {
            std::uint64_t bits = random.Next();
            const std::size_t digits = std::min<std::size_t>(left, 16);
            // Two digits a byte of the draw.
            std::size_t i = 0;
            for (; i + 1 < digits; i += 2, bits >>= 8) {
                out[i] = kHexPairs[bits & 0xff][0];
                out[i + 1] = kHexPairs[bits & 0xff][1];
            }
            if (i < digits) out[i] = kHexDigits[bits & 15];
            out += digits;
            left -= digits;
        }
        return out;
    }
    std::size_t MaxSize() const override { return digits_; }

private:
    std::size_t digits_ = 0;
};

// RFC 4122's version 4: random but for the version and variant bits.
class UuidField : public Field {
public:
    char* Write(const TemplateContext&, SeededRandom& random, char* out) override {
        std::uint64_t high = random.Next(), low = random.Next();
        high = (high & ~std::uint64_t{0xf000}) | 0x4000;
        low = (low & ~(std::uint64_t{0xc} << 60)) | (std::uint64_t{0x8} << 60);
        const auto hex = [&](std::uint64_t word, int fromNibble, int toNibble) {
            for (int nibble = fromNibble; nibble < toNibble; ++nibble)
                *out++ = kHexDigits[(word >> (60 - 4 * nibble)) & 15];
        };
        hex(high, 0, 8);
        *out++ = '-';
        hex(high, 8, 12);
        *out++ = '-';
        hex(high, 12, 16);
        *out++ = '-';
        hex(low, 0, 4);
        *out++ = '-';
        hex(low, 4, 16);
        return out;
    }
    std::size_t MaxSize() const override { return 36; }
};

class KeepField : public Field {
public:
    KeepField(MessageTemplate inner, std::shared_ptr<std::vector<std::string>> kept, std::size_t index, bool writes)
        : inner_(std::move(inner)), kept_(std::move(kept)), index_(index), writes_(writes) {}

    char* Write(const TemplateContext& context, SeededRandom& random, char* out) override {
        std::string& value = (*kept_)[index_];
        value.resize(inner_.MaxSize());
        value.resize(static_cast<std::size_t>(inner_.Write(context, random, value.data()) - value.data()));
        return writes_ ? WriteText(out, value) : out;
    }
    std::size_t MaxSize() const override { return writes_ ? inner_.MaxSize() : 0; }

private:
    MessageTemplate inner_;
    std::shared_ptr<std::vector<std::string>> kept_;
    std::size_t index_;
    bool writes_;
};

// A kept value that is no whole number counts as 0, as it can only be one of a field that draws
// none, which the template's author sees in the first message.
class SumField : public Field {
public:
    SumField(std::shared_ptr<const std::vector<std::string>> kept, std::vector<std::size_t> indexes)
        : kept_(std::move(kept)), indexes_(std::move(indexes)) {}

    char* Write(const TemplateContext&, SeededRandom&, char* out) override {
        std::int64_t total = 0;
        for (const std::size_t index : indexes_) {
            const std::string& value = (*kept_)[index];
            std::int64_t number = 0;
            std::from_chars(value.data(), value.data() + value.size(), number);
            total += number;
        }
        return std::to_chars(out, out + kLongestDecimal + 1, total).ptr;
    }
    std::size_t MaxSize() const override { return kLongestDecimal + 1; }

private:
    std::shared_ptr<const std::vector<std::string>> kept_;
    std::vector<std::size_t> indexes_;
};

class SameField : public Field {
public:
    SameField(std::shared_ptr<const std::vector<std::string>> kept, std::size_t index, std::size_t maxSize)
        : kept_(std::move(kept)), index_(index), maxSize_(maxSize) {}

    char* Write(const TemplateContext&, SeededRandom&, char* out) override { return WriteText(out, (*kept_)[index_]); }
    std::size_t MaxSize() const override { return maxSize_; }

private:
    std::shared_ptr<const std::vector<std::string>> kept_;
    std::size_t index_;
    std::size_t maxSize_;
};

bool IsKeptName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

class FilteredField : public Field {
public:
    FilteredField(std::unique_ptr<Field> inner, std::vector<ValueFilter> filters)
        : inner_(std::move(inner)), filters_(std::move(filters)), maxSize_(inner_->MaxSize()) {
        std::size_t largest = maxSize_;
        for (const ValueFilter filter : filters_)
            largest = std::max(largest, maxSize_ = FilteredSize(filter, maxSize_));
        value_.resize(largest);
        filtered_.resize(largest);
    }

    char* Write(const TemplateContext& context, SeededRandom& random, char* out) override {
        std::string_view value(value_.data(),
                               static_cast<std::size_t>(inner_->Write(context, random, value_.data()) - value_.data()));
        for (std::size_t i = 0; i + 1 < filters_.size(); ++i) {
            const auto size =
                static_cast<std::size_t>(WriteFiltered(filters_[i], value, filtered_.data()) - filtered_.data());
            value_.swap(filtered_);
            value = std::string_view(value_.data(), size);
        }
        return WriteFiltered(filters_.back(), value, out);
    }
    std::size_t MaxSize() const override { return maxSize_; }

private:
    std::unique_ptr<Field> inner_;
    std::vector<ValueFilter> filters_;
    std::size_t maxSize_;
    // The value, and between two filters the one after them, each as large as the largest.
    std::vector<char> value_;
    std::vector<char> filtered_;
};

// Where a field's text ends: the } that closes it, past fields nested in it and escaped
// characters; npos when nothing closes it.
std::size_t FieldEnd(std::string_view text, std::size_t start) {
    int depth = 0;
    for (std::size_t at = start; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '$' && at + 1 < text.size() && text[at + 1] == '{') {
            ++depth;
            ++at;
        } else if (text[at] == '}') {
            if (depth-- == 0) return at;
        }
    }
    return std::string_view::npos;
}

// The field's arguments and its filters: "|name" at the top level, outside escapes.
std::pair<std::string_view, std::vector<ValueFilter>> SplitFilters(std::string_view arguments) {
    std::size_t bar = std::string_view::npos;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        if (arguments[at] == '\\')
            ++at;
        else if (arguments[at] == '|') {
            bar = at;
            break;
        }
    }
    if (bar == std::string_view::npos) return {arguments, {}};
    std::vector<ValueFilter> filters;
    std::string_view rest = arguments.substr(bar + 1);
    while (true) {
        const std::size_t next = rest.find('|');
        filters.push_back(ParseValueFilter(rest.substr(0, next)));
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    return {arguments.substr(0, bar), std::move(filters)};
}

}  // namespace

MessageTemplate::MessageTemplate() = default;
MessageTemplate::MessageTemplate(MessageTemplate&&) noexcept = default;
MessageTemplate& MessageTemplate::operator=(MessageTemplate&&) noexcept = default;
MessageTemplate::~MessageTemplate() = default;

MessageTemplate::MessageTemplate(std::string_view text, LineFiles& files)
    : MessageTemplate(text, files, std::make_shared<KeptValues>(), {}) {}

MessageTemplate::MessageTemplate(std::string_view text, LineFiles& files, std::shared_ptr<KeptValues> kept,
                                 std::vector<KeptName> keptNames)
    : text_(text), kept_(std::move(kept)), keptNames_(std::move(keptNames)) {
    Parse(text, files);
}

void MessageTemplate::Parse(std::string_view text, LineFiles& files) {
    const auto addLiteral = [this](std::string_view literal) {
        if (literal.empty()) return;
        if (pieces_.empty() || pieces_.back().field) pieces_.push_back({});
        pieces_.back().literal += UnescapeTemplateText(literal, "$", "The template's text: ");
    };
    std::size_t literalStart = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
            continue;
        }
        if (text[at] != '$' || at + 1 >= text.size() || text[at + 1] != '{') continue;
        addLiteral(text.substr(literalStart, at - literalStart));
        const std::size_t end = FieldEnd(text, at + 2);
        if (end == std::string_view::npos)
            throw ETemplateError("${ at byte " + std::to_string(at + 1) + " of the template has no } to close it.");
        const std::string_view field = text.substr(at + 2, end - at - 2);
        // The name ends at its arguments' colon or at its first filter.
        const std::size_t nameEnd = std::min(field.find_first_of(":|"), field.size());
        const std::string_view name = field.substr(0, nameEnd);
        const bool bare = nameEnd == field.size() || field[nameEnd] == '|';
        const std::string_view rest = field.substr(std::min(nameEnd + (bare ? 0 : 1), field.size()));
        std::unique_ptr<Field> made;
        const auto keptAs = [this](std::string_view kept) {
            const auto found = std::find_if(keptNames_.begin(), keptNames_.end(),
                                            [&](const KeptName& known) { return known.name == kept; });
            return found == keptNames_.end() ? nullptr : &*found;
        };
        if (name == "if-sequence") {
            MessageTemplate inner(rest, files, kept_, keptNames_);
            hasMark_ = hasMark_ || inner.hasMark_;
            draws_ = draws_ || inner.draws_;
            made = std::make_unique<IfSequenceField>(std::move(inner));
        } else if (name == "keep" || name == "let") {
            const std::size_t colon = rest.find(':');
            const std::string_view keptName = rest.substr(0, colon);
            if (bare || colon == std::string_view::npos || !IsKeptName(keptName) || colon + 1 == rest.size())
                Refuse(field, "give a name of letters, digits, - and _, and a field, such as ${" + std::string(name) +
                                  ":client:ipv4:10.0.0.0/8}.");
            if (keptAs(keptName)) Refuse(field, "a value is kept as \"" + std::string(keptName) + "\" already.");
            MessageTemplate inner("${" + std::string(rest.substr(colon + 1)) + "}", files, kept_, keptNames_);
            hasMark_ = hasMark_ || inner.hasMark_;
            needsMark_ = needsMark_ || inner.needsMark_;
            draws_ = draws_ || inner.draws_;
            const std::size_t index = kept_->size();
            kept_->emplace_back();
            keptNames_.push_back({std::string(keptName), index, inner.MaxSize()});
            made = std::make_unique<KeepField>(std::move(inner), kept_, index, name == "keep");
        } else {
            std::pair<std::string_view, std::vector<ValueFilter>> split;
            try {
                split = SplitFilters(rest);
            } catch (const ETemplateError& error) {
                Refuse(field, error.what());
            }
            const auto& [arguments, filters] = split;
            const auto noArguments = [&] {
                if (!bare) Refuse(field, "this field takes no argument.");
            };
            if (name == "seq") {
                noArguments();
                made = std::make_unique<NumberField>();
            } else if (name == "hostname") {
                noArguments();
                made = std::make_unique<HostnameField>();
            } else if (name == "mark") {
                noArguments();
                hasMark_ = needsMark_ = true;
                made = std::make_unique<MarkField>();
            } else if (name == "time" || name == "utc") {
                try {
                    made = std::make_unique<TimeField>(
                        bare ? "rfc3339" : UnescapeTemplateText(arguments, "|}$", FieldPlace(field)), name == "utc");
                } catch (const ETemplateError& error) {
                    Refuse(field, error.what());
                }
            } else if (name == "int") {
                made = std::make_unique<IntegerField>(arguments, field);
            } else if (name == "ipv4" || name == "ipv6") {
                made = std::make_unique<AddressField>(name == "ipv6", arguments, field);
            } else if (name == "choice") {
                made = std::make_unique<PoolField>(ChoiceOf(arguments, field));
            } else if (name == "line") {
                made =
                    std::make_unique<PoolField>(files.Lines(UnescapeTemplateText(arguments, "|}$", FieldPlace(field))));
            } else if (name == "word") {
                const std::string_view dictionary = bare ? "english" : arguments;
                const Dictionary* found = FindDictionary(dictionary);
                if (found == nullptr) {
                    std::string names;
                    for (const Dictionary& known : Dictionaries())
                        names += (names.empty() ? "" : ", ") + std::string(known.name);
                    Refuse(field,
                           "there is no dictionary \"" + std::string(dictionary) + "\"; there are " + names + ".");
                }
                made = std::make_unique<PoolField>(found->words);
            } else if (name == "hex") {
                made = std::make_unique<HexField>(arguments, field);
            } else if (name == "uuid") {
                noArguments();
                made = std::make_unique<UuidField>();
            } else if (name == "same") {
                const KeptName* kept = keptAs(arguments);
                if (kept == nullptr)
                    Refuse(field, "nothing before it is kept as \"" + std::string(arguments) +
                                      "\"; keep a value first, such as ${keep:" + std::string(arguments) +
                                      ":ipv4:10.0.0.0/8}.");
                made = std::make_unique<SameField>(kept_, kept->index, kept->maxSize);
            } else if (name == "sum") {
                std::vector<std::size_t> indexes;
                for (std::string_view names = arguments; !bare;) {
                    const std::size_t comma = names.find(',');
                    const std::string_view part = names.substr(0, comma);
                    const KeptName* kept = keptAs(part);
                    if (kept == nullptr)
                        Refuse(field, "nothing before it is kept as \"" + std::string(part) +
                                          "\"; keep the numbers first, such as ${let:sent:int:0..9999}.");
                    indexes.push_back(kept->index);
                    if (comma == std::string_view::npos) break;
                    names.remove_prefix(comma + 1);
                }
                if (indexes.empty()) Refuse(field, "give the names of the numbers kept, such as ${sum:sent,received}.");
                made = std::make_unique<SumField>(kept_, std::move(indexes));
            } else {
                Refuse(field,
                       "there is no field \"" + std::string(name) +
                           "\"; there are seq, hostname, mark, if-sequence, time, utc, int, ipv4, ipv6, choice, line, "
                           "word, uuid, hex, keep, let, same and sum.");
            }
            const bool fixed = name == "seq" || name == "hostname" || name == "mark" || name == "time" ||
                               name == "utc" || name == "same" || name == "sum";
            draws_ = draws_ || !fixed;
            if (!filters.empty()) made = std::make_unique<FilteredField>(std::move(made), filters);
        }
        // A piece is the text before a field and the field.
        if (!pieces_.empty() && !pieces_.back().field)
            pieces_.back().field = std::move(made);
        else
            pieces_.push_back({{}, std::move(made)});
        at = end;
        literalStart = end + 1;
    }
    addLiteral(text.substr(literalStart));
    for (const Piece& piece : pieces_) maxSize_ += piece.literal.size() + (piece.field ? piece.field->MaxSize() : 0);
}

char* MessageTemplate::Write(const TemplateContext& context, SeededRandom& random, char* out) {
    for (Piece& piece : pieces_) {
        out = WriteText(out, piece.literal);
        if (piece.field) out = piece.field->Write(context, random, out);
    }
    return out;
}

void MessageTemplate::Expand(const TemplateContext& context, SeededRandom& random, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + maxSize_);
    out.resize(static_cast<std::size_t>(Write(context, random, out.data() + start) - out.data()));
}

}  // namespace pulsegram
