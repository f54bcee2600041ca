#pragma once
// The output dimensions of the catalogue product a document belongs to: they decide the size at
// which areas and pictures are produced for the order. The document keeps its own copy; print
// areas and frames hand out new copies that the caller frees.

#include <cstdint>
#include <memory>

namespace woc {

class TSizeDef;

class TPhotoProductProperties {
public:
    // Output resolution of the product.
    double DotsPerMM = 10.0;
    double QualityCorrectionFactor = 1.0;
    // 1 the given size, 2 the product's fixed output size, 3 the given size scaled to the
    // product's output size.
    uint8_t DimensionCalculationMode = 1;
    double OutputWidth = 0;
    double OutputHeight = 0;

    void Copy(const TPhotoProductProperties& source) { *this = source; }
    static std::unique_ptr<TPhotoProductProperties> CopyNew(const TPhotoProductProperties& source)
    {
        return std::make_unique<TPhotoProductProperties>(source);
    }
    // The output size of an element (or of the given size without one) by the calculation mode.
    void GetOutputSize(const TSizeDef* element, double width, double height, double& outputWidth,
                       double& outputHeight) const;
};

} // namespace woc
