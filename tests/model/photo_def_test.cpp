// The photo element: classifying and applying fit modes, zoom limits, XML with relative names,
// putting a picture in with the default fit mode, and copying pictures into a product folder.

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/area_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace woc {
namespace {

// Pixel sizes by file name, standing in for the metadata database.
class TFakeImageInfo {
public:
    TFakeImageInfo()
    {
        // The callback holds this object's address, so the fake must stay where it was built and
        // outlive its use by the photos. Lookup goes by bare file name: two pictures of one name
        // in different folders share a size, and a name that was not inserted returns false with w
        // and h left as they were.
        SetImageInfoSource([this](const QString& file, bool, int32_t& w, int32_t& h) {
            const auto it = Sizes.constFind(QFileInfo(file).fileName());
            if (it == Sizes.constEnd())
                return false;
            w = it->width();
            h = it->height();
            return true;
        });
    }
    // Takes the callback out again; otherwise it would still point to a destroyed object when a
    // later test asks for a size.
    ~TFakeImageInfo() { SetImageInfoSource(nullptr); }
    QHash<QString, QSize> Sizes;
};

// A frame with just enough behaviour to hold a photo: questions about picture files go straight to
// the photo, and backups go to the base class's own copy.
class TFrame : public TGraphicDef {
public:
    using TGraphicDef::TGraphicDef;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override { return std::make_unique<TFrame>(owner); }
    bool CollectMissingFiles(QStringList* files) override { return Photo->CollectMissingFiles(files); }
    int CountPictureFiles() override { return Photo->CountPictureFiles(); }
    int GetListIndex() const override { return -1; }
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override { return nullptr; }
    void MakeBackup() override { MakeBackupCopy(); }
    void RestoreFromBackup() override { RestoreBackupCopy(); }
    // The copy belongs to the owner passed in, not to the owner of this frame, and the flags go on
    // unchanged to Assign.
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override
    {
        auto copy = std::make_unique<TFrame>(owner);
        copy->Assign(this, flags);
        return copy;
    }
};

class PhotoDefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The area spans 0 to 100 mm across and 0 to 50 mm down, so edges follow from centre and
        // size: a photo centred at 50 and 120 wide runs from -10 to 110.
        Area.HSize = 100;
        Area.VSize = 50;
        Area.HCenter = 50;
        Area.VCenter = 25;
    }
    // One test installs a query that answers true. Without this reset the default fit mode would
    // be swapped in later tests as well.
    void TearDown() override { SetShiftStateQuery(nullptr); }

    // A picture file of a few bytes with the given pixel size.
    QString MakePicture(const QString& name, int width, int height, const QString& folder = {})
    {
        const QString path = (folder.isEmpty() ? m_dir.path() : folder) + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // These bytes are no real image; the pixel size comes from Info alone. The file must still
        // exist, because saving copies it.
        file.write("picture bytes");
        Info.Sizes.insert(name, QSize(width, height));
        return path;
    }
    // Writes the geometry straight into the fields, past SetPhotoFile and ApplyPosAlign, so a test
    // can set up placements that no fit mode would produce.
    void Place(TPhotoDef& photo, double hc, double vc, double w, double h)
    {
        photo.HCenter = hc;
        photo.VCenter = vc;
        photo.HSize = w;
        photo.VSize = h;
    }

    // Members are destroyed in reverse order: the area and its photo go first, then the size
    // callback, and last the folder with the picture files.
    QTemporaryDir m_dir;
    TFakeImageInfo Info;
    TPrintDef Area{nullptr};
};

TEST_F(PhotoDefTest, DeterminePosAlignClassifiesPlacements)
{
    struct Case {
        const char* what;
        double hc, vc, w, h;
        TPosAlign expected;
    };
    // Each row is centre and size against the 100 x 50 area. For example, height 80 centred at 25
    // runs from -15 to 65 and covers both edges, while centre 30 gives -10 to 70: still covering,
    // but no longer centred, so the mode changes from the default to the plain fit.
    const Case cases[] = {
        {"exact", 50, 25, 100, 50, paExact},
        {"within 0.005 mm counts as flush", 50.004, 25, 100, 50, paExact},
        {"covers, centred, flush left and right", 50, 25, 100, 80, paOutsideDefault},
        {"covers, flush left and right, off centre", 50, 30, 100, 80, paOutsideFit},
        {"covers, nothing flush", 50, 25, 120, 80, paOutside},
        {"inside, centred, flush top and bottom", 50, 25, 60, 50, paInsideDefault},
        {"inside, flush top and bottom, off centre", 30, 25, 60, 50, paInsideFit},
        {"inside, nothing flush", 50, 25, 60, 40, paInside},
        {"narrow, inside across, covers up and down, centred", 50, 25, 40, 80, paSinglePictureFitIn},
        {"0.006 mm off is no longer flush", 50.006, 25, 100, 50, paFree},
        {"far to the left of the area", -1e24, 25, 100, 50, paFree},
        {"far larger than the area, centred", 50, 25, 1e24, 1e24, paOutside},
        {"far larger than the area, far off centre", -1e24, -1e24, 1e25, 1e25, paOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No picture is loaded here, so the mode must come from the geometry alone.
        Place(*Area.Photo, c.hc, c.vc, c.w, c.h);
        EXPECT_EQ(Area.Photo->DeterminePosAlign(), c.expected);
    }
    // Without an owner there is no area to compare with, which gives paNone rather than paFree.
    TPhotoDef loose(nullptr);
    EXPECT_EQ(loose.DeterminePosAlign(), paNone);
}

// A document may hold numbers far beyond any product (the reader refuses only large positive
// ones): such a placement is still judged, as if the photo lay at the largest distance counted.
TEST_F(PhotoDefTest, DeterminePosAlignOfADocumentsNumbersFarOutOfRange)
{
    const auto doc = TXMLDocument::Parse(
        "<photo_def client_h_center='1e30' client_h_size='0' client_v_size='-1e300'><file filename=''/></photo_def>");
    int64_t version = 11000;
    // The positive 1e30 is refused and falls back to 0, but the negative 1e300 passes through.
    // Classification therefore has to cope with such a value in the fields.
    Area.Photo->ReadXML(doc->DocumentElement(), QString(), version);
    EXPECT_DOUBLE_EQ(Area.Photo->HCenter, 0); // above the readable bound: the default
    EXPECT_DOUBLE_EQ(Area.Photo->VSize, -1e300);
    EXPECT_EQ(Area.Photo->DeterminePosAlign(), paInside);
}

TEST_F(PhotoDefTest, ApplyPosAlignCoversOrFitsInside)
{
    Area.HSize = 100;
    Area.VSize = 100;
    Area.Photo->SetPhotoFile(MakePicture(QStringLiteral("a.jpg"), 400, 300), QString(), false, QString(), paNone,
                             false);
    ASSERT_TRUE(Area.Photo->Valid);
    Area.Photo->ApplyPosAlign(paOutsideDefault);
    // To cover a square area, the 4:3 picture takes the full height of 100 and becomes 100 x 400 /
    // 300 = 133.33 wide.
    EXPECT_NEAR(Area.Photo->HSize, 133.3333, 1e-4);
    EXPECT_DOUBLE_EQ(Area.Photo->VSize, 100);
    EXPECT_DOUBLE_EQ(Area.Photo->HCenter, 50);
    EXPECT_EQ(Area.Photo->DeterminePosAlign(), paOutsideDefault);
    Area.Photo->ApplyPosAlign(paInsideDefault);
    // Fitting inside turns this round: the width is held at 100 and the height drops to 100 x 300
    // / 400 = 75.
    EXPECT_DOUBLE_EQ(Area.Photo->HSize, 100);
    EXPECT_DOUBLE_EQ(Area.Photo->VSize, 75);
    EXPECT_DOUBLE_EQ(Area.Photo->VCenter, 50);
    EXPECT_EQ(Area.Photo->DeterminePosAlign(), paInsideDefault);
}

TEST_F(PhotoDefTest, ZoomFactorLimits)
{
    struct Case {
        const char* what;
        double w, h;
        TPosAlign mode;
        double factor, expected;
    };
    // Expected values are the factors really allowed, not new sizes. A 700 mm photo asked for 1.5
    // would reach 1050 mm, so it gets 800 / 700, about 1.143. A 50 x 25 photo inside 100 x 50 gets
    // 2 instead of 4. Where the limit would reverse the requested direction, the answer is 1.
    const Case cases[] = {
        {"a free zoom in", 100, 50, paFree, 1.1, 1.1},
        {"a 1000 mm photo cannot grow", 1000, 500, paFree, 1.1, 1},
        {"the photo grows to 800 mm at most", 700, 350, paFree, 1.5, 800.0 / 700},
        {"exact never shrinks", 100, 50, paExact, 0.5, 1},
        {"inside stops at the area, and a zoom in never shrinks", 120, 60, paInside, 1.2, 1},
        {"inside may grow to the area", 50, 25, paInside, 4, 2},
        {"a zoom out never grows", 100, 50, paExact, 0.9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(*Area.Photo, 50, 25, c.w, c.h);
        EXPECT_NEAR(Area.Photo->GetZoomFactor(c.mode, false, c.factor), c.expected, 1e-12);
    }
    Place(*Area.Photo, 50, 25, 1000, 500);
    // With the second argument true the 800 mm cap does not apply: the same 1000 mm photo that was
    // held at 1 above may now grow by 1.1.
    EXPECT_DOUBLE_EQ(Area.Photo->GetZoomFactor(paFree, true, 1.1), 1.1);
}

TEST_F(PhotoDefTest, ReadXMLResolvesBareNamesAndAppliesFitModes)
{
    MakePicture(QStringLiteral("File_001.jpg"), 400, 300);
    // Both elements store the same 40 x 30 placement and differ in pos_align. Mode 3 keeps it,
    // while mode 6 is worked out anew from the area and the picture's side ratio.
    const auto doc = TXMLDocument::Parse(
        "<r><a client_h_center='50' client_v_center='25' client_h_size='40' client_v_size='30' pos_align='3'>"
        "<file filename='File_001.jpg' original_filename='holiday.jp2' transferid='T7'/></a>"
        "<b client_h_center='50' client_v_center='25' client_h_size='40' client_v_size='30' pos_align='6'>"
        "<file filename='File_001.jpg'/></b></r>");
    int64_t version = 11000;
    Area.Photo->ReadXML(doc->DocumentElement().FindChild("a"), m_dir.path(), version);
    EXPECT_EQ(QDir::cleanPath(Area.Photo->File), QDir::cleanPath(m_dir.filePath(QStringLiteral("File_001.jpg"))));
    EXPECT_TRUE(Area.Photo->Valid);
    EXPECT_EQ(Area.Photo->OriginalFileName, QStringLiteral("holiday.jp2"));
    EXPECT_EQ(Area.Photo->TransferId, QByteArray("T7"));
    EXPECT_DOUBLE_EQ(Area.Photo->HSize, 40); // an inside placement keeps the stored geometry

    // The same photo is read a second time, so the values of the first element must be replaced.
    // Covering 100 x 50 with a 4:3 picture gives 100 x 75, not the stored 40 x 30.
    Area.Photo->ReadXML(doc->DocumentElement().FindChild("b"), m_dir.path(), version);
    EXPECT_EQ(Area.Photo->DeterminePosAlign(), paOutsideDefault);
    EXPECT_DOUBLE_EQ(Area.Photo->HSize, 100);
    EXPECT_NEAR(Area.Photo->VSize, 75, 1e-9);

    // Written back into its own folder, the name loses the folder again.
    TXMLDocument out;
    TXMLNode node = out.AddChild("photo_def");
    Area.Photo->WriteXML(node, m_dir.path(), false);
    EXPECT_EQ(node.FindChild("file").GetAttribute("filename"), QStringLiteral("File_001.jpg"));
    EXPECT_EQ(node.GetAttribute("pos_align"), QStringLiteral("6"));
    EXPECT_EQ(node.FindChild("file").GetAttribute("width"), QStringLiteral("400"));
}

TEST_F(PhotoDefTest, WriteXMLKeepsAPhotoWhoseFileIsMissing)
{
    TXMLDocument out;
    TXMLNode root = out.AddChild("r");
    // No picture at all: nothing to keep.
    TXMLNode empty = root.AddChild("photo_def");
    // An empty photo leaves the node untouched: neither attributes nor a file child appear.
    Area.Photo->WriteXML(empty, m_dir.path(), false);
    EXPECT_FALSE(empty.HasAttributes());
    EXPECT_TRUE(empty.FindChild("file").IsNull());

    // A picture on a drive that is away: the reference and its placement stay.
    const QString gone = QStringLiteral("/media/card/DCIM/IMG_0001.JPG");
    // Setting the field directly skips the size lookup, much as for a photo whose drive is gone.
    // The path lies outside the target folder, so it is written in full instead of being cut to a
    // bare name.
    Area.Photo->File = gone;
    Place(*Area.Photo, 50, 25, 100, 50);
    TXMLNode kept = root.AddChild("photo_def");
    Area.Photo->WriteXML(kept, m_dir.path(), false);
    EXPECT_EQ(kept.FindChild("file").GetAttribute("filename"), gone);
    EXPECT_EQ(kept.GetAttribute("client_h_size"), QStringLiteral("100"));
    QStringList missing;
    EXPECT_TRUE(Area.Photo->CollectMissingFiles(&missing));
    EXPECT_EQ(missing, QStringList{gone});
}

TEST_F(PhotoDefTest, DefaultFitModeWithoutDocumentAndWithShift)
{
    TPrintDef printArea(nullptr);
    // The print area is much larger than the 100 x 100 frame, leaving the frame room to adapt.
    printArea.HSize = printArea.VSize = 300;
    const QString picture = MakePicture(QStringLiteral("p.jpg"), 400, 300);
    {
        TFrame frame(&printArea);
        frame.SetRect(100, 100, 100, 100);
        frame.Photo->SetPhotoFile(picture, picture, false, QString(), paDefault, false);
        EXPECT_EQ(frame.Photo->DeterminePosAlign(), paOutsideDefault);
        EXPECT_DOUBLE_EQ(frame.VSize, 100);
    }
    {
        // Shift turns the usual cover into a frame that adapts to the picture.
        SetShiftStateQuery([] { return true; });
        TFrame frame(&printArea);
        frame.SetRect(100, 100, 100, 100);
        frame.Photo->SetPhotoFile(picture, picture, false, QString(), paDefault, false);
        // The width stays and the height follows the picture: 100 x 300 / 400 = 75. Photo and
        // frame then have the same size, hence paExact.
        EXPECT_DOUBLE_EQ(frame.HSize, 100);
        EXPECT_DOUBLE_EQ(frame.VSize, 75);
        EXPECT_EQ(frame.Photo->DeterminePosAlign(), paExact);
        // An explicit mode is not swapped.
        frame.Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        EXPECT_DOUBLE_EQ(frame.VSize, 75);
    }
}

TEST_F(PhotoDefTest, SavePictureFileInCopiesNumbersAndKeepsThePicture)
{
    const QString folder = m_dir.filePath(QStringLiteral("product-files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty file occupies the first number, so the copy has to move on to File_002 and must not
    // overwrite what is there.
    QFile taken(folder + QStringLiteral("/File_001.jpg"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString source = MakePicture(QStringLiteral("IMG_1.jpg"), 400, 300);
    Area.Photo->SetPhotoFile(source, source, false, QString(), paOutsideDefault, false);

    int64_t total = 0;
    QStringList kept;
    TSaveParams params;
    params.PictureFolder = folder;
    params.TransferFlags = 0x1;
    // The params carry pointers to these locals, so both must live until the last save that uses
    // params.
    params.SizeTotal = &total;
    params.KeptFiles = &kept;
    TXMLDocument out;
    TXMLNode node = out.AddChild("photo_def");
    // Saving does three things in one go: it copies the picture, points the photo at the copy, and
    // writes the bare name of the copy into the node.
    Area.Photo->InternalSaveTo(node, params);

    const QString copy = folder + QStringLiteral("/File_002.jpg");
    EXPECT_EQ(QDir::cleanPath(Area.Photo->File), QDir::cleanPath(copy));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(GetFileAttributesWide(copy) & kFaReadOnly);
    // 524288 is 512 x 1024: sizes are rounded up to whole blocks, so 13 bytes count as a full one.
    EXPECT_EQ(total, 524288); // a few bytes take one 512 KB block
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QDir::cleanPath(kept.first()), QDir::cleanPath(copy));
    EXPECT_EQ(node.FindChild("file").GetAttribute("filename"), QStringLiteral("File_002.jpg"));

    // Saved again: the picture already lies in the folder and is neither copied nor counted.
    Area.Photo->SavePictureFileIn(folder, params);
    // The total is the same variable as before, so a second copy would have raised it to 1048576.
    EXPECT_EQ(total, 524288);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/File_003.jpg")));
    // The copy was made read-only; the mark is cleared so that the temporary folder can be deleted
    // with its contents.
    SetFileAttributesWide(copy, 0);
}

TEST_F(PhotoDefTest, SavingReportsAPictureThatDidNotArrive)
{
    const QString source = MakePicture(QStringLiteral("IMG_2.jpg"), 400, 300);
    Area.Photo->SetPhotoFile(source, source, false, QString(), paOutsideDefault, false);
    TSaveParams params;
    params.TransferFlags = 0x1;
    params.PictureFolder = m_dir.filePath(QStringLiteral("no-such-folder"));
    TXMLDocument out;
    TXMLNode root = out.AddChild("r");
    // Caught by hand rather than with EXPECT_THROW, because the error code matters: it separates a
    // copy that failed from a picture that is missing.
    try {
        Area.Photo->InternalSaveTo(root.AddChild("photo_def"), params);
        FAIL() << "a failed copy must not save";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorSaveImage);
    }
    // The photo must not point to a copy that was never made, so a failed save leaves the old file
    // in place.
    EXPECT_EQ(Area.Photo->File, source);

    // The picture went away and the user gives up at the prompt.
    ASSERT_TRUE(QFile::remove(source));
    SetFileAvailableHandler([](const QString&, int& answer) { answer = 2; });
    // This time the target folder exists, so the error can come from nothing but the missing
    // source.
    params.PictureFolder = m_dir.path() + QStringLiteral("/target");
    ASSERT_TRUE(QDir().mkpath(params.PictureFolder));
    try {
        Area.Photo->InternalSaveTo(root.AddChild("photo_def"), params);
        FAIL() << "a missing picture must not save";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorMissingPicture);
    }
}

TEST_F(PhotoDefTest, RenderedTransferReplacesThePictureAndEstimatesItsSize)
{
    // A print area's background photo taken from the user's pictures.
    TPrintDef& frame = Area;
    const QString source = MakePicture(QStringLiteral("big.jpg"), 4000, 3000);
    frame.Photo->SetPhotoFile(source, source, false, QString(), paOutsideDefault, false);
    const QString folder = m_dir.filePath(QStringLiteral("render"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList written;
    // The extractor stands in for the renderer. It may be called with writeFile false just to
    // learn the size, and then must leave no file; written counts the calls that really write. It
    // captures locals by reference and is therefore removed right after the save.
    SetPictureExtractor([&](TAreaDef* area, const QString& file, const TSaveParams&, uint32_t, bool writeFile) {
        EXPECT_EQ(area, &frame);
        if (writeFile) {
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("rendered");
            // The new file's size is registered before the photo switches to it, since the lookup
            // would fail for an unknown name.
            Info.Sizes.insert(QFileInfo(file).fileName(), QSize(1000, 750));
            written << file;
        }
        return QSize(1000, 750);
    });
    int64_t total = 0;
    TSaveParams params;
    // Flag 0x4 is added to the 0x1 used in the copying tests above; here the file comes from the
    // extractor instead of a copy of the source.
    params.TransferFlags = 0x1 | 0x4;
    params.SizeTotal = &total;
    EXPECT_TRUE(frame.Photo->SavePictureFileIn(folder, params));
    SetPictureExtractor(nullptr);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.first().endsWith(QStringLiteral("/File_001.jpg")));
    EXPECT_EQ(frame.Photo->File, written.first());
    EXPECT_TRUE(frame.Photo->OriginalFileName.isEmpty());
    // The rendered file holds the finished cut-out, so it fills the area edge to edge; the
    // covering placement of the 4:3 source is gone.
    EXPECT_EQ(frame.Photo->DeterminePosAlign(), paExact);
    EXPECT_EQ(total, 524288);
}

TEST_F(PhotoDefTest, QualityWarningAsksTheApplicationsCheckForUserImages)
{
    const QString picture = MakePicture(QStringLiteral("small.jpg"), 300, 200);
    Area.Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
    EXPECT_EQ(Area.Photo->FindElementWithWarning(0), nullptr); // no check installed
    int askedWidth = 0;
    // This check warns about whatever it is given. A null result further down thus means that the
    // photo was left out, not that its quality was good enough.
    SetCheckPrintQuality([&](int32_t w, int32_t, QString& text, QImage&, bool& warn, int32_t, int32_t, double, double) {
        askedWidth = w;
        text = QStringLiteral("too small");
        warn = true;
    });
    EXPECT_EQ(Area.Photo->FindElementWithWarning(0), Area.Photo.get());
    // The width passed on is 100, the width of the area and of the photo covering it, not the 300
    // pixels of the file.
    EXPECT_EQ(askedWidth, 100);
    // The check would still warn, yet argument 1 finds nothing: this photo answers to 0.
    EXPECT_EQ(Area.Photo->FindElementWithWarning(1), nullptr);
    // The program's own sample pictures never warn.
    const QString samples = m_dir.filePath(QStringLiteral("Data/Images"));
    ASSERT_TRUE(QDir().mkpath(samples));
    const QString sample = MakePicture(QStringLiteral("sample.jpg"), 30, 20, samples);
    Area.Photo->SetPhotoFile(sample, sample, false, QString(), paOutsideDefault, false);
    EXPECT_FALSE(Area.Photo->IsUserImage());
    EXPECT_EQ(Area.Photo->FindElementWithWarning(0), nullptr);
    // The check refers to a local of this test, so it must be gone before the test returns.
    SetCheckPrintQuality(nullptr);
}

TEST_F(PhotoDefTest, MoveByKeepsCoveringAndClampRestoresCover)
{
    Area.Photo->SetPhotoFile(MakePicture(QStringLiteral("m.jpg"), 400, 300), QString(), false, QString(),
                             paOutsideDefault, false);
    // The photo runs from -10 to 110 across, so it has 10 mm to spare on either side.
    Place(*Area.Photo, 50, 25, 120, 90);
    // Covering: the photo may move right until its left edge meets the frame's.
    Area.Photo->MoveBy(paOutside, 30, 0);
    // Of the 30 mm asked for, 10 are granted: the centre goes from 50 to 60 and the left edge
    // lands on 0. All 20 mm to spare are now on the right, which is why a move to the left stays
    // possible.
    EXPECT_DOUBLE_EQ(Area.Photo->HCenter, 60);
    EXPECT_FALSE(Area.Photo->CanMoveRight(paOutside));
    EXPECT_TRUE(Area.Photo->CanMoveLeft(paOutside));
    // The default cover is a centred placement, so it allows no move even where there is room.
    EXPECT_FALSE(Area.Photo->CanMoveLeft(paOutsideDefault));
    // A photo smaller than the frame is brought back over it.
    Place(*Area.Photo, 10, 10, 40, 30);
    // The photo runs from -10 to 30 across and -5 to 25 down, so moving it cannot be enough; it
    // has to grow as well.
    Area.Photo->ClampToFitArea();
    EXPECT_GE(Area.Photo->HSize, 100);
    EXPECT_LE(Area.Photo->HCenter - Area.Photo->HSize / 2, 0);
    EXPECT_GE(Area.Photo->VCenter + Area.Photo->VSize / 2, 50);
}

} // namespace
} // namespace woc
