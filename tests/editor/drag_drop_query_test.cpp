/*
 * Checks how a drop of photos is settled between a stored answer, a form and the document's
 * pictures-per-page setting. QueryDragDrop first looks for an answer stored under the key of the
 * form it would show, and only without one calls the runner with the form. OK writes the chosen
 * density to the document and, if ticked, stores the answer; leaving in another way changes
 * nothing. The tests replace the modal run with a runner that notes the form's state and works its
 * controls, the document with a fake, and the registry with a temporary file.
 */
#include "editor/photobook/drag_drop_query.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/files/registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <memory>

namespace woc {
namespace {

// A document with three choices (values 0, 1, 2) or none, and its current setting.
class TFakeDensities : public IPicturesPerPageSource {
public:
    bool Offers = true;
    int Current = 1;
    // Counts the writes, so a test can tell "not written" from "written with the same value".
    int SetCalls = 0;
    bool PicturesPerPageOptions(QStringList& texts, QList<int>& values) const override
    {
        // Without options the output lists stay untouched and only the return value tells.
        if (!Offers)
            return false;
        texts = {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")};
        values = {0, 1, 2};
        return true;
    }
    int PicturesPerPage() const override { return Current; }
    void SetPicturesPerPage(int value) override
    {
        Current = value;
        ++SetCalls;
    }
};

// What the form looked like when it was run.
struct TSeenForm {
    bool Shown = false;
    bool RadiosHidden = false;
    bool ListHidden = false;
    bool InfoHidden = false;
    // The combo box itself reports -1 for no selection, so -2 stands for a form that was never
    // run.
    int SelectedIndex = -2;
};

class DragDropQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The registry has to point at the temporary file before the configuration is made, so the
        // tests do not touch the user's settings.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
        Config = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\",
                                                     QByteArray());
    }
    void TearDown() override
    {
        // The configuration goes first, while the registry still points at the temporary file.
        Config.reset();
        SetRegistryFileNameForTests({});
    }

    // A runner that records the form, lets `act` work the controls and answers the modal result.
    TDragDropQueryRunner Runner(std::function<void(TDragDropQueryForm&)> act)
    {
        return [this, act](TDragDropQueryForm& form) {
            Seen.Shown = true;
            // The form is never shown on screen here, so isVisible() would be false for every
            // control. isHidden() tells which ones were hidden on purpose.
            Seen.RadiosHidden = form.DistributeRadioButton->isHidden() && form.AllOnThisPageRadioButton->isHidden();
            Seen.ListHidden = form.PicturesPerPageCombobox->isHidden();
            Seen.InfoHidden = form.DistributeInfoLabel->isHidden();
            Seen.SelectedIndex = form.PicturesPerPageCombobox->currentIndex();
            // Runs after the state was noted, so Seen holds the form as it was offered and not as
            // the test changed it.
            act(form);
            return form.ModalResult();
        };
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TRegConfiguration> Config;
    TFakeDensities Doc;
    TSeenForm Seen;
};

TEST_F(DragDropQueryTest, AStoredAnswerSkipsTheFormAndKeepsTheDocumentsSetting)
{
    struct TCase {
        bool Limited;
        const char* Key;
        int Stored;
        uint8_t AllOnOnePage;
    };
    const TCase cases[] = {
        {false, kDragDropQueryKey, kDragDropAnswerAllOnOnePage, 1},
        {false, kDragDropQueryKey, kDragDropAnswerSpread, 0},
        {true, kDragDropQueryLimitedKey, kDragDropAnswerSpread, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        // Each case starts without answers, so only the one stored next can make the form stay
        // away.
        Config->ResetMessageAnswers();
        Config->SetMessageAnswer(c.Key, c.Stored);
        Doc.Current = 2;
        Seen = {};
        const TDragDropAnswer a = QueryDragDrop(c.Limited, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm&) {}));
        EXPECT_FALSE(Seen.Shown);
        EXPECT_EQ(a.Cancelled, 0);
        EXPECT_EQ(a.AllOnOnePage, c.AllOnOnePage);
        // The answer carries the document's own value 2, and the document is not written to.
        EXPECT_EQ(a.PicturesPerPage, 2);
        EXPECT_EQ(Doc.SetCalls, 0);
    }
    // The answer of the other form does not count.
    Config->ResetMessageAnswers();
    Config->SetMessageAnswer(kDragDropQueryLimitedKey, kDragDropAnswerSpread);
    QueryDragDrop(false, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm& f) { f.CancelButtonClick(); }));
    EXPECT_TRUE(Seen.Shown);
}

TEST_F(DragDropQueryTest, CancelStoresNothingEvenWhenTicked)
{
    Doc.Current = 0;
    const TDragDropAnswer a = QueryDragDrop(false, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm& f) {
                                                // Both controls are changed before Cancel, to show
                                                // that neither the tick nor the new density gets
                                                // through.
                                                f.DontShowAgainCheckbox->setChecked(true);
                                                f.PicturesPerPageCombobox->setCurrentIndex(2);
                                                f.CancelButtonClick();
                                            }));
    EXPECT_TRUE(Seen.Shown);
    EXPECT_EQ(a.Cancelled, 1);
    EXPECT_FALSE(Config->HasMessageAnswer(kDragDropQueryKey));
    EXPECT_FALSE(Config->HasMessageAnswer(kDragDropQueryLimitedKey));
    EXPECT_EQ(Doc.Current, 0);
    EXPECT_EQ(Doc.SetCalls, 0);
}

TEST_F(DragDropQueryTest, FormLeftWithoutAButtonCountsAsCancelled)
{
    // No button sets a modal result here, as when the window is simply closed.
    const TDragDropAnswer a = QueryDragDrop(false, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm&) {}));
    EXPECT_EQ(a.Cancelled, 1);
    EXPECT_EQ(Doc.SetCalls, 0);
}

TEST_F(DragDropQueryTest, OkStoresTheTickedAnswerUnderTheFormsKeyAndTheChosenDensity)
{
    struct TCase {
        bool Limited;
        bool AllOnPage;
        const char* StoredKey;
        const char* OtherKey;
        int StoredValue;
        uint8_t AllOnOnePage;
    };
    const TCase cases[] = {
        {false, true, kDragDropQueryKey, kDragDropQueryLimitedKey, kDragDropAnswerAllOnOnePage, 1},
        {false, false, kDragDropQueryKey, kDragDropQueryLimitedKey, kDragDropAnswerSpread, 0},
        // The limited form hides the radios and always spreads.
        {true, true, kDragDropQueryLimitedKey, kDragDropQueryKey, kDragDropAnswerSpread, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.StoredKey) + (c.AllOnPage ? " all" : " spread"));
        Config->ResetMessageAnswers();
        Doc = {};
        Doc.Current = 1;
        Seen = {};
        const TDragDropAnswer a = QueryDragDrop(c.Limited, Doc, Config.get(), nullptr, Runner([&c](TDragDropQueryForm& f) {
                                                    // The limited form hides the radio buttons, so none
                                                    // is pressed there. In the spread case none is
                                                    // pressed either, which shows that spreading is the
                                                    // form's initial choice.
                                                    if (c.AllOnPage && !c.Limited)
                                                        f.AllOnThisPageRadioButton->setChecked(true);
                                                    f.DontShowAgainCheckbox->setChecked(true);
                                                    // Entry 2 stands for the value 2 in the fake's list,
                                                    // which is what the answer and the document must
                                                    // hold afterwards.
                                                    f.PicturesPerPageCombobox->setCurrentIndex(2);
                                                    f.OKButtonClick();
                                                }));
        EXPECT_EQ(Seen.RadiosHidden, c.Limited);
        EXPECT_EQ(Seen.SelectedIndex, 1) << "the document's setting is preselected";
        EXPECT_EQ(a.Cancelled, 0);
        EXPECT_EQ(a.AllOnOnePage, c.AllOnOnePage);
        EXPECT_EQ(a.PicturesPerPage, 2);
        EXPECT_EQ(Doc.Current, 2);
        ASSERT_TRUE(Config->HasMessageAnswer(c.StoredKey));
        EXPECT_EQ(Config->GetMessageAnswer(c.StoredKey), c.StoredValue);
        EXPECT_FALSE(Config->HasMessageAnswer(c.OtherKey));
    }
}

TEST_F(DragDropQueryTest, OkWithoutAnEntryKeepsTheDocumentsDensity)
{
    // No options: list and explanation hidden.
    Doc.Offers = false;
    Doc.Current = 2;
    TDragDropAnswer a = QueryDragDrop(false, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm& f) { f.OKButtonClick(); }));
    EXPECT_TRUE(Seen.ListHidden);
    EXPECT_TRUE(Seen.InfoHidden);
    EXPECT_EQ(a.Cancelled, 0);
    // The answer is 0 for "no density chosen", although the document holds 2. A caller must not
    // take it for the document's setting.
    EXPECT_EQ(a.PicturesPerPage, 0);
    EXPECT_EQ(Doc.Current, 2);
    EXPECT_EQ(Doc.SetCalls, 0);
    EXPECT_FALSE(Config->HasMessageAnswer(kDragDropQueryKey)) << "unticked: nothing stored";

    // Options, but none chosen (the document's setting is not among them).
    Doc.Offers = true;
    // 7 is not among the offered values 0, 1 and 2, so no entry is preselected and OK has nothing
    // to write back.
    Doc.Current = 7;
    a = QueryDragDrop(false, Doc, Config.get(), nullptr, Runner([](TDragDropQueryForm& f) { f.OKButtonClick(); }));
    EXPECT_FALSE(Seen.ListHidden);
    EXPECT_EQ(Seen.SelectedIndex, -1);
    EXPECT_EQ(a.PicturesPerPage, 0);
    EXPECT_EQ(Doc.Current, 7);
}

TEST_F(DragDropQueryTest, ClickingTheLabelChecksTheSpreadRadioButton)
{
    TDragDropQueryForm form;
    // Check the other button first, so that the click on the label has something to change.
    form.AllOnThisPageRadioButton->setChecked(true);
    ASSERT_FALSE(form.DistributeRadioButton->isChecked());
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, form.DistributeRadioButtonLabel->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The release names the left button as its cause but lists no button as held, the state after
    // it, as Qt reports a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, at, form.DistributeRadioButtonLabel->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.DistributeRadioButtonLabel, &press);
    QCoreApplication::sendEvent(form.DistributeRadioButtonLabel, &release);
    EXPECT_TRUE(form.DistributeRadioButton->isChecked());
    EXPECT_FALSE(form.AllOnThisPageRadioButton->isChecked());
    EXPECT_EQ(form.size(), QSize(440, 229));
}

} // namespace
} // namespace woc
