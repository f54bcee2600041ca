#pragma once
// The description of one graphic element by position (page, print area, index in its kind's
// list), so that a command finds the element again after the document was rebuilt from a
// snapshot. The element pointer itself is valid only until the document changes.

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TGraphicDef;

class TMultiElementInformation {
public:
    // Kind values.
    static constexpr uint8_t kTextLabel = 0;
    static constexpr uint8_t kPictureFrame = 1;
    static constexpr uint8_t kVectorPanel = 2;

    TMultiElementInformation() = default;
    // Describes the element (see Describe).
    explicit TMultiElementInformation(TGraphicDef* element);
    static std::unique_ptr<TMultiElementInformation> CreateCopy(const TMultiElementInformation& other);
    // Copies all five fields; a missing source changes nothing.
    void Assign(const TMultiElementInformation* other);
    // Fills the indexes from the element's place in its document (-1 where it has none) and the
    // kind from its class.
    void Describe(TGraphicDef* element);

    TGraphicDef* Element = nullptr;
    int32_t PageIndex = -1;
    int32_t PrintIndex = -1;
    int32_t ElementIndex = -1;
    uint8_t Kind = kTextLabel;
};

// Owning list of element descriptions.
class TMultiElementInformationList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    TMultiElementInformation* GetItem(int index) const;
    void Add(std::unique_ptr<TMultiElementInformation> item);
    void Clear() { Items.clear(); }
    // By ElementIndex only; equal indexes keep their order.
    void SortByElementIndex(bool ascending);

private:
    std::vector<std::unique_ptr<TMultiElementInformation>> Items;
};

} // namespace woc
