#pragma once
// Small fakes for the grid's tests: a picture with a name and a size that reports when it is
// freed, and layout content made of plain tables.

#include "browser/grid/grid_layout.h"
#include "imaging/server/abstract_image.h"

#include <QColor>
#include <QSize>

#include <vector>

namespace woc::test {

class FakePicture : public TAbstractImage {
public:
    FakePicture(const QString& name, int width, int height, bool* freed = nullptr) : Name(name), Freed(freed)
    {
        Width = width;
        Height = height;
    }
    ~FakePicture() override
    {
        if (Freed != nullptr)
            *Freed = true;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override
    {
        if (!Colour.isValid())
            return {};
        QImage bitmap(Width, Height, QImage::Format_RGB32);
        bitmap.fill(Colour);
        return bitmap;
    }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override
    {
        return std::make_unique<FakePicture>(Name, Width, Height);
    }
    QImage LoadFittedBitmap(int, int) override { return {}; }
    QString GetName() const override { return Name; }

    QString Name;
    bool* Freed = nullptr;
    QColor Colour; // the bitmap handed out for drawing; none while invalid
};

// Cells as picture sizes; groups as their sizes (grouping is on while there is one).
class TableContent : public ILayoutContent {
public:
    int CellCount() const override { return static_cast<int>(Sizes.size()); }
    bool CellPictureSize(int index, int& width, int& height) const override
    {
        const QSize s = Sizes.at(static_cast<size_t>(index));
        width = s.width();
        height = s.height();
        return true;
    }
    int GroupCount() const override { return static_cast<int>(Groups.size()); }
    int GroupSize(int group) const override { return Groups.at(static_cast<size_t>(group)); }
    int HeaderHeight() const override { return Header; }

    std::vector<QSize> Sizes;
    std::vector<int> Groups;
    int Header = 20;
};

} // namespace woc::test
