// DVD show documents: running time and its text, the style file, the label and inlay texts, the
// picture limits in the file, and the automatic filling of the label and inlay frames.

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/dvd_show_document.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks a DVD show document by loading the demo show, changing it through its public calls and
// reading the frames, texts and saved XML back. The small helpers build the document, reach into
// page 2 (the label) and page 3 (the inlay), and make picture lists whose names run from p1
// upwards. The filling tests rest on one shared state, AutoFilledPhotos, which tells the
// document's own choices from the customer's: a frame whose file is not listed there stays as it
// is.
std::unique_ptr<TDVDShowDocument> DemoShow()
{
    auto document = std::make_unique<TDVDShowDocument>();
    const QString file = test::DemoDataPath("Documents/DemoDVDShow.xml");
    int64_t version = 11000;
    EXPECT_TRUE(document->LoadFromFile(file, file, version, -1, -1, {}));
    return document;
}

TPictureDef* Frame(TDVDShowDocument& document, int page, int index)
{
    return document.Pages.GetItem(page)->PrintDefs.GetItem(0)->PictureDefs.GetItem(index);
}

QString FileOf(TDVDShowDocument& document, int page, int index)
{
    const TPictureDef* frame = Frame(document, page, index);
    return frame->Photo ? frame->Photo->OriginalFileName : QString();
}

// Stands in for the customer placing a picture: the photo is created when the frame has none, and
// the name is not added to AutoFilledPhotos. A test that wants the name taken for a filled-in one
// has to list it itself.
void PutUserPhoto(TDVDShowDocument& document, int page, int index, const QString& file)
{
    TPictureDef* frame = Frame(document, page, index);
    if (!frame->Photo)
        frame->Photo = std::make_unique<TPhotoDef>(frame);
    frame->Photo->SetPhotoFile(file, file, false, file, paOutsideDefault, false);
}

// Gives the pictures names only; their size and pixels play no part, and no such files are written
// to disk. Names count from 1 but list positions from 0, so position 3 holds p4.
std::unique_ptr<TAbstractImageList> Show(int count)
{
    auto list = std::make_unique<TAbstractImageList>();
    for (int i = 1; i <= count; ++i) {
        auto image = std::make_unique<TConcreteBitmapImage>(QImage(4, 3, QImage::Format_RGB32));
        image->Name = QStringLiteral("/show/p%1.jpg").arg(i).toUtf8();
        list->Add(std::move(image));
    }
    return list;
}

QString P(int i)
{
    return QStringLiteral("/show/p%1.jpg").arg(i);
}

TEST(DVDShowDocument, RunningTimeAndItsText)
{
    struct Case {
        int count;
        double blend, image;
        int h, m, s;
        QString text;
    };
    // The expected time is count x (blend + image), rounded to whole seconds: 10 x 5.5 = 55 and
    // 1320 x 5.5 = 7260, which is 2 hours and 1 minute. The quarter-second rows pin down halves,
    // which go to the even second: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2 again. Parts that are
    // zero are left out of the text, so a time of zero gives an empty one.
    const Case cases[] = {
        {10, 1.5, 4, 0, 0, 55, "55sec"},        {720, 1, 4, 1, 0, 0, "1 hr"},
        {1320, 1.5, 4, 2, 1, 0, "2 hrs, 1min"}, {780, 1, 4, 1, 5, 0, "1 hr, 5min"},
        {18, 1, 4, 0, 1, 30, "1min, 30sec"},    {0, 1.5, 4, 0, 0, 0, ""},
        {1, 0.25, 0.25, 0, 0, 0, ""},           {3, 0.25, 0.25, 0, 0, 2, "2sec"},
        {5, 0.25, 0.25, 0, 0, 2, "2sec"},       {2, 1800, 0.5, 1, 0, 1, "1 hr, 1sec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TDVDShowDocument document;
        document.ImageCount = c.count;
        // The document counts 10000 units to the second, so 1.5 seconds is stored as 15000.
        document.BlendTime = int64_t(c.blend * 10000);
        document.ImageTime = int64_t(c.image * 10000);
        // Starting from -1 proves that GetRunningTime writes all three values, zeros included.
        int h = -1, m = -1, s = -1;
        document.GetRunningTime(h, m, s);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(document.GetRunningTimeText(), c.text);
    }
}

TEST(DVDShowDocument, StyleFile)
{
    TDVDShowDocument document;
    // A value the style would overwrite, set beforehand to show that the empty name clears
    // StyleFile but leaves the limits alone.
    document.MaxImages = 7;
    document.StyleFile = "old.xml";
    document.LoadStyle({});
    EXPECT_TRUE(document.StyleFile.isEmpty());
    EXPECT_EQ(document.MaxImages, 7) << "an empty name reads nothing";

    const QString style = test::DemoDataPath("Documents/DVDShowClassic.xml");
    document.LoadStyle(style);
    EXPECT_EQ(document.StyleFile, style);
    EXPECT_EQ(document.MinImages, 10);
    EXPECT_EQ(document.MaxImages, 300);
    EXPECT_EQ(document.BlendTime, 15000);
    EXPECT_EQ(document.ImageTime, 40000);

    EXPECT_ANY_THROW(document.LoadStyle(QStringLiteral("/nonexistent/style.xml")));
}

TEST(DVDShowDocument, TextsLimitsAndImageCount)
{
    auto document = DemoShow();
    ASSERT_EQ(document->Pages.Count(), 4);
    EXPECT_EQ(document->MinImages, 10);
    EXPECT_EQ(document->MaxImages, 300);
    document->SetTitle(QStringLiteral("Sommer in Åre"));
    document->SetAuthor(QStringLiteral("Eva"));
    document->SetSubtitle(QStringLiteral("2026"));
    const TPrintDef* label = document->Pages.GetItem(2)->PrintDefs.GetItem(0);
    // Title and author each appear twice on the label, and the fixed texts "DVD" and "Video"
    // between them must survive. The count of 1 checked below shows that setting a text replaces
    // the old paragraph instead of adding one.
    const QString expected[] = {"Sommer in Åre", "Eva", "2026", "DVD", "Video", "Sommer in Åre", "Eva"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(label->LabelDefs.GetItem(i)->Text->Count(), 1);
        EXPECT_EQ(label->LabelDefs.GetItem(i)->Text->GetWide(0), expected[i]);
    }
    const TPrintDef* inlay = document->Pages.GetItem(3)->PrintDefs.GetItem(0);
    EXPECT_EQ(inlay->LabelDefs.GetItem(1)->Text->GetWide(0), QStringLiteral("Sommer in Åre"));
    EXPECT_EQ(inlay->LabelDefs.GetItem(0)->Text->GetWide(0), QStringLiteral("Spine"));

    // The demo show holds no pictures, so 0 is below the minimum of 10. This has to be checked
    // before MinImages is set to 0 further down for the saving part.
    EXPECT_EQ(document->UpdateImageCount(), 0);
    EXPECT_TRUE(document->HasTooFewImages());
    EXPECT_FALSE(document->HasTooManyImages());

    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    document->MinImages = 0;
    document->SaveTo(root, {});
    const QByteArray text = xml.Save(true);
    EXPECT_TRUE(text.contains("imgmax=\"300\""));
    EXPECT_FALSE(text.contains("imgmin")) << "left out when 0";
    EXPECT_TRUE(text.contains("document_class=\"TMultiPageDef\""));
}

TEST(DVDShowDocument, StoppedSaveKeepsTheSavedFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetDefaultPassphrase("show test key");
    // Clears the passphrase again even when an ASSERT leaves the test early, so that later tests
    // do not inherit it. Being declared before the document, it is destroyed after it.
    struct TForgetKey {
        ~TForgetKey() { SetDefaultPassphrase({}); }
    } forget;
    const QString first = dir.filePath(QStringLiteral("show.xml"));
    const QString second = dir.filePath(QStringLiteral("other.xml"));
    auto document = DemoShow();
    ASSERT_TRUE(document->SaveTo(first, {}, false));
    EXPECT_EQ(document->SavedFileName, first);

    // Stops the save from inside. The call must then return false, leave no file behind and keep
    // the earlier SavedFileName.
    document->OnQueryAbort = [](void*, bool& abort) { abort = true; };
    EXPECT_FALSE(document->SaveTo(second, {}, false));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(document->SavedFileName, first) << "the show is not stored under the new name";

    document->OnQueryAbort = nullptr;
    ASSERT_TRUE(document->SaveTo(second, {}, false));
    EXPECT_EQ(document->SavedFileName, second);
}

TEST(DVDShowDocument, AutoFillKeepsUserPicturesAndUsesEachPictureOnce)
{
    auto document = DemoShow();
    PutUserPhoto(*document, 2, 0, QStringLiteral("/mine/own.jpg")); // not in the show
    PutUserPhoto(*document, 3, 0, P(2));                             // in the show
    // p1 is listed as filled in although no frame shows it. It still counts as used, so the first
    // free frame gets p3: p1 is listed and p2 already sits in an inlay frame.
    document->AddAutoFilledPhoto(P(1));
    QStringList questions;
    document->OnConfirm = [&](void*, const QString& question) {
        questions << question;
        // With 6 as the answer the filling goes ahead; the next test answers 7 and nothing is
        // filled.
        return 6;
    };
    auto show = Show(7);
    document->AutoFillLabelAndInlay(*show);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Would you like the DVD's label and inlay to be automatically filled with "
                                           "photos from the DVD's contents?"));
    EXPECT_EQ(FileOf(*document, 2, 0), QStringLiteral("/mine/own.jpg"));
    EXPECT_EQ(FileOf(*document, 2, 1), P(3));
    EXPECT_EQ(FileOf(*document, 3, 0), P(2));
    EXPECT_EQ(FileOf(*document, 3, 1), P(4));
    EXPECT_EQ(FileOf(*document, 3, 2), P(5));
    // p2 stays out of the list because the customer placed it, although it belongs to the show.
    EXPECT_EQ(*document->AutoFilledPhotos, (QStringList{P(1), P(3), P(4), P(5)}));

    // Again with every frame full: nothing to ask, nothing changes.
    document->AutoFillLabelAndInlay(*show);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(FileOf(*document, 2, 1), P(3));

    // A filled-in picture that left the show makes room for the next one.
    auto smaller = Show(7);
    // Frame 1 of the inlay held p4, which is listed but no longer in the show, so it is emptied
    // and takes p6, the first picture not yet used. The customer's own.jpg is not in the show
    // either, but it is not listed and therefore stays.
    smaller->Delete(3); // p4
    document->AutoFillLabelAndInlay(*smaller);
    EXPECT_EQ(FileOf(*document, 3, 1), P(6));
    EXPECT_EQ(FileOf(*document, 2, 0), QStringLiteral("/mine/own.jpg"));
    EXPECT_FALSE(document->AutoFilledPhotos->contains(P(4)));
}

TEST(DVDShowDocument, AutoFillAnsweredNoFillsNothing)
{
    auto document = DemoShow();
    int asked = 0;
    document->OnConfirm = [&](void*, const QString&) {
        ++asked;
        return 7;
    };
    document->AutoFillLabelAndInlay(*Show(3));
    EXPECT_EQ(asked, 1);
    for (int page : {2, 3}) {
        for (int i = 0; i < document->Pages.GetItem(page)->PrintDefs.GetItem(0)->PictureDefs.Count(); ++i)
            EXPECT_TRUE(FileOf(*document, page, i).isEmpty());
    }
    // After a refusal the list exists but is empty; a null list would be a different state.
    ASSERT_NE(document->AutoFilledPhotos, nullptr);
    EXPECT_TRUE(document->AutoFilledPhotos->isEmpty());

    // Without a question, fewer pictures than frames fill what they can.
    document->OnConfirm = nullptr;
    // No handler means no question, and the filling goes ahead. The label's two frames come first
    // with p1 and p2, p3 goes to the first inlay frame, and the rest stay empty.
    document->AutoFillLabelAndInlay(*Show(3));
    EXPECT_EQ(FileOf(*document, 2, 0), P(1));
    EXPECT_EQ(FileOf(*document, 3, 0), P(3));
    EXPECT_TRUE(FileOf(*document, 3, 1).isEmpty());
}

TEST(DVDShowDocument, CollectAutoFilledPhotosAndCheckFiles)
{
    auto document = DemoShow();
    PutUserPhoto(*document, 2, 1, P(1));
    PutUserPhoto(*document, 3, 2, P(2));
    // Rebuilds the list from the frames: p9 is in none of them and is left out, and the order
    // follows the frames, not the names passed in.
    document->CollectAutoFilledPhotos({P(1), P(2), P(9)});
    EXPECT_EQ(*document->AutoFilledPhotos, (QStringList{P(2), P(1)})) << "inlay first";

    TPhotoFileList files;
    // Only p1 is among the files, while p2 is also listed as filled in; the handler below is given
    // p1 alone.
    files.Add(std::make_unique<TPhotoFileData>(P(1), P(1), QString(), 0, 0));
    // Without a handler the result is 1; once one is set, its own return value is passed on.
    EXPECT_EQ(document->CheckPhotoFiles(files), 1);
    QStringList seen;
    document->OnCheckPhotoFiles = [&](void*, const QStringList& names) {
        seen = names;
        return 0;
    };
    EXPECT_EQ(document->CheckPhotoFiles(files), 0);
    EXPECT_EQ(seen, QStringList{P(1)});
}

} // namespace
} // namespace woc
