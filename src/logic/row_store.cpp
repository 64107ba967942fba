#include "logic/row_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pulsegram {
namespace {

// A page's offsets are 16 bits. Its slots grow from the start, its texts from the end.
constexpr std::size_t kPageBytes = std::size_t{1} << 16;
constexpr std::size_t kSlotBytes = 2 * kLogColumnCount;
// Pages come from the system in slabs of this many (a huge page), which go back at Clear; the
// first slabs in pages of 4 KiB.
constexpr std::size_t kPagesPerSlab = 32;
constexpr std::size_t kSmallLogSlabs = 8;
// A longer text would leave little of a page for other rows.
constexpr std::size_t kMaxPageText = 4096;
constexpr std::size_t kMaxSubItems = 255;

// The first byte of what an offset names: a text's length (one byte below 0x80, else two bytes
// from 0x80 on) and the text; a text kept outside the pages; or the record of a row whose
// sub-items are not one a column.
constexpr unsigned char kTwoByteLength = 0x80;
constexpr unsigned char kRowRecord = 0xFE;
constexpr unsigned char kOutsideText = 0xFF;
// Offset 0 is a slot, never a text: it stands for a missing sub-item.
constexpr std::uint16_t kMissing = 0;

// Offsets are two bytes, the low one first.
std::uint16_t OffsetAt(const unsigned char* at, std::size_t k) {
    return static_cast<std::uint16_t>(at[2 * k] | at[2 * k + 1] << 8);
}

void WriteOffset(unsigned char* at, std::size_t k, std::uint16_t offset) {
    at[2 * k] = static_cast<unsigned char>(offset & 0xFF);
    at[2 * k + 1] = static_cast<unsigned char>(offset >> 8);
}

std::string_view TextAt(const unsigned char* page, std::uint16_t offset) {
    if (offset == kMissing) return {};
    const unsigned char* at = page + offset;
    if (at[0] < kTwoByteLength) return {reinterpret_cast<const char*>(at + 1), at[0]};
    if (at[0] == kOutsideText) {
        const std::string* text;
        std::memcpy(&text, at + 1, sizeof text);
        return *text;
    }
    return {reinterpret_cast<const char*>(at + 2), static_cast<std::size_t>((at[0] & 0x3F) << 8 | at[1])};
}

std::size_t EncodedBytes(std::string_view text, bool outside) {
    if (outside) return 1 + sizeof(const std::string*);
    return (text.size() < kTwoByteLength ? 1 : 2) + text.size();
}

void Encode(unsigned char* at, std::string_view text, const std::string* outside) {
    if (outside != nullptr) {
        at[0] = kOutsideText;
        std::memcpy(at + 1, &outside, sizeof outside);
        return;
    }
    if (text.size() < kTwoByteLength) {
        *at++ = static_cast<unsigned char>(text.size());
    } else {
        *at++ = static_cast<unsigned char>(kTwoByteLength | text.size() >> 8);
        *at++ = static_cast<unsigned char>(text.size() & 0xFF);
    }
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
}

// The offset of the text that key selects in the row of slot, kMissing for a sub-item the row
// has not.
std::uint16_t KeyOffset(const unsigned char* page, const unsigned char* slot, int key) {
    const std::uint16_t first = OffsetAt(slot, 0);
    const unsigned char* record = page + first;
    if (record[0] == kRowRecord) {
        if (key >= static_cast<int>(record[1])) return kMissing;
        return OffsetAt(record + 2, static_cast<std::size_t>(key + 1));
    }
    if (key + 1 >= kLogColumnCount) return kMissing;
    return key < 0 ? first : OffsetAt(slot, static_cast<std::size_t>(key + 1));
}

}  // namespace

std::size_t RowRef::SubItemCount() const {
    const unsigned char* record = page_ + OffsetAt(slot_, 0);
    return record[0] == kRowRecord ? record[1] : kLogColumnCount - 1;
}

std::string_view RowRef::SubItem(std::size_t k) const {
    if (k >= kMaxSubItems) return {};
    return KeyText(static_cast<int>(k));
}

std::string_view RowRef::KeyText(int key) const { return TextAt(page_, KeyOffset(page_, slot_, key)); }

// Memory of the system for pages, whole slabs at a time, so that Clear hands it back to the
// system whatever else the program has allocated meanwhile. A large log's slabs are huge pages
// where the system has them, one fault for a slab rather than 512; a small log's memory grows
// 4 KiB at a time.
class RowStore::Slabs {
public:
    unsigned char* NewPage() {
        if (slabs_.empty() || usedInLast_ == kPagesPerSlab) {
            slabs_.emplace_back(kPagesPerSlab * kPageBytes, slabs_.size() >= kSmallLogSlabs);
            usedInLast_ = 0;
        }
        return static_cast<unsigned char*>(slabs_.back().Bytes()) + kPageBytes * usedInLast_++;
    }

    void Release() {
        std::vector<LargeMemory>().swap(slabs_);
        usedInLast_ = 0;
    }

private:
    std::vector<LargeMemory> slabs_;
    std::size_t usedInLast_ = 0;
};

// Finds a text that the last page holds already: an open-addressed table of the texts' offsets,
// emptied for each new page. It stops taking texts when half full; later ones are then stored
// again, which costs bytes but never a wrong text.
class RowStore::PageTexts {
public:
    PageTexts() { Reset(); }

    void Reset() {
        offsets_.fill(kMissing);
        used_ = 0;
    }

    // The offset of text in page, or kMissing and the slot where it would go.
    std::uint16_t Find(const unsigned char* page, std::string_view text, std::size_t hash, std::size_t& slot) const {
        for (std::size_t i = hash & kMask;; i = (i + 1) & kMask) {
            if (offsets_[i] == kMissing) {
                slot = i;
                return kMissing;
            }
            if (hashes_[i] == static_cast<std::uint32_t>(hash) && TextAt(page, offsets_[i]) == text) return offsets_[i];
        }
    }

    void Add(std::size_t slot, std::size_t hash, std::uint16_t offset) {
        if (used_ >= kSlots / 2) return;
        hashes_[slot] = static_cast<std::uint32_t>(hash);
        offsets_[slot] = offset;
        ++used_;
    }

private:
    static constexpr std::size_t kSlots = 8192;
    static constexpr std::size_t kMask = kSlots - 1;

    std::array<std::uint32_t, kSlots> hashes_{};
    std::array<std::uint16_t, kSlots> offsets_{};
    std::size_t used_ = 0;
};

RowStore::RowStore() : slabs_(std::make_unique<Slabs>()), pageTexts_(std::make_unique<PageTexts>()) {}

RowStore::~RowStore() = default;

void RowStore::PushFront(const LogRow& row) {
    std::array<std::string_view, kLogColumnCount> texts;
    std::copy(row.texts.begin(), row.texts.end(), texts.begin());
    Push(texts);
}

void RowStore::PushFront(std::string_view caption, std::span<const std::string_view> subItems) {
    if (subItems.size() > kMaxSubItems) throw std::invalid_argument("A log row holds at most 255 sub-items");
    std::array<std::string_view, kMaxSubItems + 1> texts;
    texts[0] = caption;
    std::copy(subItems.begin(), subItems.end(), texts.begin() + 1);
    Push(std::span(texts).first(subItems.size() + 1));
}

// texts: the caption, then the sub-items.
void RowStore::Push(std::span<const std::string_view> texts) {
    if (size_ >= kMaxRows) throw std::length_error("The log holds at most 4294967295 rows");
    const bool regular = texts.size() == kLogColumnCount;
    if (Place(texts, regular, false)) return;
    OpenPage();
    if (Place(texts, regular, false)) return;
    // Only a row of many long texts overfills an empty page; its texts go outside then.
    OpenPage();
    if (!Place(texts, regular, true)) throw std::logic_error("A log row does not fit an empty page");
}

void RowStore::PushFrontCopies(const LogRow& row, std::size_t copies) {
    if (copies == 0) return;
    if (copies > kMaxRows - size_) throw std::length_error("The log holds at most 4294967295 rows");
    PushFront(row);
    --copies;
    while (copies > 0) {
        unsigned char* page = pages_.back().bytes;
        const std::size_t count = std::min((textsStart_ - slotsEnd_) / kSlotBytes, copies);
        if (count == 0) {
            PushFront(row);
            --copies;
            continue;
        }
        // The last slot is the row's: copied once, then the copies doubled.
        unsigned char* const first = page + slotsEnd_;
        std::memcpy(first, first - kSlotBytes, kSlotBytes);
        for (std::size_t done = 1; done < count;) {
            const std::size_t more = std::min(done, count - done);
            std::memcpy(first + done * kSlotBytes, first, more * kSlotBytes);
            done += more;
        }
        slotsEnd_ += count * kSlotBytes;
        size_ += count;
        copies -= count;
    }
}

bool RowStore::Place(std::span<const std::string_view> texts, bool regular, bool outside) {
    if (pages_.empty() || slotsEnd_ + kSlotBytes > textsStart_) return false;
    unsigned char* const page = pages_.back().bytes;
    std::array<std::uint16_t, kMaxSubItems + 1> offsets;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The auto-sender's rows repeat the row before, but for the time.
        if (regular && lastRegular_ && TextAt(page, lastOffsets_[i]) == texts[i]) {
            offsets[i] = lastOffsets_[i];
            continue;
        }
        if (!FindOrAdd(texts[i], outside, offsets[i])) return false;
    }
    unsigned char* const slot = page + slotsEnd_;
    if (regular) {
        for (std::size_t i = 0; i < texts.size(); ++i) WriteOffset(slot, i, offsets[i]);
        std::copy_n(offsets.begin(), kLogColumnCount, lastOffsets_.begin());
    } else {
        unsigned char* const record = Reserve(2 + 2 * texts.size());
        if (record == nullptr) return false;
        pages_.back().allRegular = false;
        record[0] = kRowRecord;
        record[1] = static_cast<unsigned char>(texts.size() - 1);
        for (std::size_t i = 0; i < texts.size(); ++i) WriteOffset(record + 2, i, offsets[i]);
        for (std::size_t i = 0; i < kLogColumnCount; ++i)
            WriteOffset(slot, i, static_cast<std::uint16_t>(record - page));
    }
    lastRegular_ = regular;
    slotsEnd_ += kSlotBytes;
    ++size_;
    return true;
}

bool RowStore::FindOrAdd(std::string_view text, bool outside, std::uint16_t& offset) {
    unsigned char* const page = pages_.back().bytes;
    const std::size_t hash = std::hash<std::string_view>{}(text);
    std::size_t slot = 0;
    offset = pageTexts_->Find(page, text, hash, slot);
    if (offset != kMissing) return true;
    outside = outside || text.size() > kMaxPageText;
    unsigned char* const at = Reserve(EncodedBytes(text, outside));
    if (at == nullptr) return false;
    Encode(at, text, outside ? OutsideText(text) : nullptr);
    offset = static_cast<std::uint16_t>(at - page);
    pageTexts_->Add(slot, hash, offset);
    return true;
}

// Room for bytes of texts in the last page that leaves room for one more slot.
unsigned char* RowStore::Reserve(std::size_t bytes) {
    if (textsStart_ < slotsEnd_ + kSlotBytes + bytes) return nullptr;
    textsStart_ -= bytes;
    return pages_.back().bytes + textsStart_;
}

const std::string* RowStore::OutsideText(std::string_view text) {
    if (const auto found = outsideIndex_.find(text); found != outsideIndex_.end()) return found->second;
    const std::string& kept = outsideTexts_.emplace_back(text);
    outsideIndex_.emplace(kept, &kept);
    outsideBytes_ += kept.capacity() + sizeof(std::string);
    return &kept;
}

void RowStore::OpenPage() {
    // A page that a row did not fit while it was empty is used again.
    if (pages_.empty() || PageRows(pages_.size() - 1) != 0)
        pages_.push_back({slabs_->NewPage(), static_cast<RowId>(size_), true});
    pages_.back().allRegular = true;
    slotsEnd_ = 0;
    textsStart_ = kPageBytes;
    lastRegular_ = false;
    pageTexts_->Reset();
}

std::size_t RowStore::PageRows(std::size_t page) const {
    const std::size_t end = page + 1 < pages_.size() ? pages_[page + 1].firstRow : size_;
    return end - pages_[page].firstRow;
}

RowRef RowStore::RowOf(RowId id) const {
    const auto after = std::upper_bound(pages_.begin(), pages_.end(), id,
                                        [](RowId wanted, const Page& page) { return wanted < page.firstRow; });
    const Page& page = *(after - 1);
    return RowRef(page.bytes, page.bytes + std::size_t{id - page.firstRow} * kSlotBytes);
}

void RowStore::Reorder(std::span<const std::uint32_t> order) {
    if (order.size() != size_) throw std::invalid_argument("An order of the log's rows names each row once");
    RowIds ids(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) ids[i] = IdAt(order[i]);
    Arrange(std::move(ids));
}

void RowStore::Arrange(RowIds ids) {
    if (ids.size() != size_) throw std::invalid_argument("An order of the log's rows names each row once");
    sorted_ = std::move(ids);
}

void RowStore::Clear() {
    std::vector<Page>().swap(pages_);
    slabs_->Release();
    sorted_ = RowIds();
    std::unordered_map<std::string_view, const std::string*>().swap(outsideIndex_);
    std::deque<std::string>().swap(outsideTexts_);
    outsideBytes_ = 0;
    size_ = 0;
    slotsEnd_ = 0;
    textsStart_ = 0;
    lastRegular_ = false;
    pageTexts_->Reset();
#if defined(__GLIBC__)
    // The order and the long texts were the allocator's: what it holds free goes back as well.
    malloc_trim(0);
#endif
}

LargeArray<std::string_view> RowStore::KeyTexts(int key) const {
    // Room for a text a row, of which only the texts found take memory.
    LargeArray<std::string_view> texts(size_ + 1);
    texts.Truncate(ScanKeyTexts<false>(key, texts.data(), nullptr, nullptr));
    return texts;
}

void RowStore::RankRows(int key, const std::uint32_t* rankOfText, std::uint32_t* rankOfRow) const {
    ScanKeyTexts<true>(key, nullptr, rankOfText, rankOfRow);
}

// Numbers the texts key selects page by page, as KeyTexts gives them: into texts, or, to rank the
// rows, through rankOfText into rankOfRow. Returns the number of texts.
template <bool kRankRows>
std::size_t RowStore::ScanKeyTexts(int key, std::string_view* texts, const std::uint32_t* rankOfText,
                                   std::uint32_t* rankOfRow) const {
    std::size_t textCount = 0;
    // Which text a page's offset has become; stamped with the page, so that it is never cleared.
    LargeArray<std::uint64_t> seenOffsets(kPageBytes);
    std::uint64_t* const seen = seenOffsets.data();
    std::size_t missing = SIZE_MAX;
    for (std::size_t pageNumber = 0; pageNumber < pages_.size(); ++pageNumber) {
        const Page& page = pages_[pageNumber];
        const std::uint64_t stamp = std::uint64_t{pageNumber + 1} << 32;
        const std::size_t rows = PageRows(pageNumber);
        std::uint32_t* const rankOf = kRankRows ? rankOfRow + page.firstRow : nullptr;
        // In a page of regular rows the offset is read straight from the slot: a hundred million
        // rows take no call each, in any build.
        const bool direct = page.allRegular && key + 1 < kLogColumnCount;
        const unsigned char* directOffset = page.bytes + 2 * (key + 1);
        for (std::size_t row = 0; row < rows; ++row, directOffset += kSlotBytes) {
            const std::uint16_t offset = direct ? static_cast<std::uint16_t>(directOffset[0] | directOffset[1] << 8)
                                                : KeyOffset(page.bytes, page.bytes + row * kSlotBytes, key);
            std::size_t text;
            if (offset == kMissing) {
                if (missing == SIZE_MAX) {
                    if constexpr (!kRankRows) texts[textCount] = {};
                    missing = textCount++;
                }
                text = missing;
            } else {
                std::uint64_t& known = seen[offset];
                if ((known & ~std::uint64_t{UINT32_MAX}) != stamp) {
                    if constexpr (!kRankRows) texts[textCount] = TextAt(page.bytes, offset);
                    known = stamp | textCount++;
                }
                text = known & UINT32_MAX;
            }
            if constexpr (kRankRows) rankOf[row] = rankOfText[text];
        }
    }
    return textCount;
}

std::size_t RowStore::HeldBytes() const {
    return pages_.size() * kPageBytes + pages_.capacity() * sizeof(Page) + sorted_.MappedBytes() + outsideBytes_;
}

}  // namespace pulsegram
