#pragma once
// A designer offscreen on one page of 200 x 100 mm with two print areas of 100 x 100 mm. Print
// area 0 holds three frames of 20 x 20 mm at x = 20, 50, 80 (y 30), print area 1 one frame; the
// frames are picture areas. Photos are wide (3:1) so they can be panned along x but not y.
#include "held_keys_designer.h"
#include "common/designer_owner_fake.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"

#include "imaging/server/image_server.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace woc {

class PicturePageTest : public ::testing::Test {
public:
    static void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
    {
        def.HCenter = hcenter;
        def.VCenter = vcenter;
        def.HSize = hsize;
        def.VSize = vsize;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            QImage image(600, 200, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(Dir.filePath(name)));
        }
        auto page = std::make_unique<TPageDef>(&Document);
        Place(*page, 100, 50, 200, 100);
        TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        for (int a = 0; a < 2; ++a) {
            auto area = std::make_unique<TPrintDef>(raw);
            Place(*area, 50 + 100 * a, 50, 100, 100);
            area->OstrevoEnabled = false;
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            for (int i = 0; i < (a == 0 ? 3 : 1); ++i) {
                TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                frame->SetRect(20 + 30 * i, 30, 20, 20);
            }
        }
        Designer.AreaFactory = PictureAreaFactory();
        Designer.UndoBuffer = &Buffer;
        Designer.resize(440, 240);
        Designer.show();
    }

    void TearDown() override
    {
        Designer.SetPageDef(nullptr);
        FreeServers();
    }

    QString File(const char* name) const { return Dir.filePath(name); }
    TPageDef* Page() { return Document.Pages.GetItem(0); }
    TPrintDef* Print(int index) { return Page()->PrintDefs.GetItem(index); }
    TPictureDef* Frame(int print, int index) { return Print(print)->PictureDefs.GetItem(index); }
    TPrintArea* PrintArea(int index) { return Designer.GetPageArea()->PrintAreas()[size_t(index)].get(); }
    TPictureArea* Area(int print, int index)
    {
        return dynamic_cast<TPictureArea*>(PrintArea(print)->PictureAreas()[size_t(index)].get());
    }
    void Fill(int print, int index, const char* name)
    {
        Frame(print, index)->Photo->SetPhotoFile(File(name), File(name), false, QString(), paOutsideDefault, false);
    }
    // The designer's pixels of a frame's centre.
    QPoint CentreInDesigner(TGraphicArea* area)
    {
        return area->GetOwnerPrintArea()->mapTo(&Designer, area->GetBounds().center());
    }

    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QTemporaryDir Dir;
    TMultiPageDef Document;
    TUndoBuffer Buffer{20};
    // Declared first: the designer may report to it until it is gone.
    test::TDesignerOwnerFake Owner;
    THeldKeysDesigner Designer{Modifiers};
};

} // namespace woc
