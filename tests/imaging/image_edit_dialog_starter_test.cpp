/*
 * Exercises the starter object that collects the settings of a picture edit dialog: its defaults,
 * its crop-ratio setters, the registry it creates dialogs from and the handler that finally runs
 * them. A test registers a dialog class under a name, puts the returned reference into a starter
 * and calls CreateDialog or RunEditDialog on it. The registry and the run handler live outside the
 * starter, so the tests register under different names and the last one removes the handler it
 * installed.
 */
#include "imaging/editor/image_edit_dialog_starter.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include <memory>

namespace woc {
namespace {

// The starter only carries the picture's address; the model's and the browser's objects are
// declared, not defined, at this level.
template <class T>
T* SomeObject()
{
    // Each T has its own static buffer, so the pointers for two types differ and stay valid for
    // the whole run. No object is ever constructed here: the pointer may be stored and compared,
    // but not dereferenced.
    alignas(16) static char storage[16];
    return reinterpret_cast<T*>(storage);
}

TEST(ImageEditDialogStarter, StartsWithTheDefaults)
{
    const TImageEditDialogStarter starter;
    EXPECT_EQ(starter.DialogClass, nullptr);
    EXPECT_EQ(starter.PhotoDef, nullptr);
    EXPECT_EQ(starter.ImageInfo, nullptr);
    EXPECT_EQ(starter.SecondCropRatio, 0.0);
    EXPECT_EQ(starter.CropRatio, 1.5);
    EXPECT_EQ(starter.FreeRatioMin, 0.0);
    EXPECT_EQ(starter.FreeRatioMax, 0.0);
    EXPECT_EQ(starter.CropFormat, cfCropRatio);
    EXPECT_FALSE(starter.OnResult);
    EXPECT_EQ(starter.ImageView, nullptr);
    EXPECT_TRUE(starter.ShowCropFormatPanel);
    EXPECT_EQ(starter.StartPage, spStartPage);
    EXPECT_FALSE(starter.DirectMode);
    EXPECT_EQ(starter.FitModeAfterResize, paAdaptPicture);
    // The numbers are pinned besides the names, so an enumerator inserted ahead of these fails
    // here.
    EXPECT_EQ(static_cast<int>(paAdaptPicture), 9);
    EXPECT_EQ(static_cast<int>(paOutsideDefault), 6);
}

TEST(ImageEditDialogStarter, CropRatiosAreStoredLongSideToShortSide)
{
    struct TCase {
        double given;
        double stored;
    };
    // A ratio between 0 and 1 is inverted: 0.5 becomes 1 / 0.5 = 2 and 0.75 becomes 4 / 3. Zero
    // and negative input are both stored as 0; ratios from 1 upwards stay as given.
    const TCase cases[] = {
        {0.5, 2.0}, {1.0, 1.0}, {0.0, 0.0}, {-1.0, 0.0}, {1.5, 1.5}, {0.75, 4.0 / 3.0}, {100.0, 100.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.given);
        TImageEditDialogStarter starter;
        starter.SetCropRatio(c.given);
        EXPECT_DOUBLE_EQ(starter.CropRatio, c.stored);
        starter.SetSecondCropRatio(c.given);
        EXPECT_DOUBLE_EQ(starter.SecondCropRatio, c.stored);
    }
}

TEST(ImageEditDialogStarter, DialogClassesAreRegisteredByName)
{
    int made = 0;
    // The constructor captures the local counter by reference. Registering the same name again
    // further down replaces it before the counter goes out of scope.
    TEditDialogClassRef first = RegisterEditDialogClass("TTestEditDialog", [&made](QWidget* owner) {
        ++made;
        return new QDialog(owner);
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ClassName, QByteArray("TTestEditDialog"));
    EXPECT_EQ(FindEditDialogClass("TTestEditDialog"), first);
    EXPECT_EQ(FindEditDialogClass("TOtherDialog"), nullptr);

    TImageEditDialogStarter starter;
    EXPECT_EQ(starter.CreateDialog(nullptr), nullptr);
    starter.DialogClass = first;
    QWidget owner;
    QDialog* dialog = starter.CreateDialog(&owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &owner); // the owner frees it
    EXPECT_EQ(made, 1);

    // Registering the name again keeps the reference and replaces the constructor.
    TEditDialogClassRef again =
        RegisterEditDialogClass("TTestEditDialog", [](QWidget* owner) { return new QDialog(owner); });
    EXPECT_EQ(again, first);
    // The starter still holds the first reference. An unchanged counter proves that the new
    // constructor ran through it.
    QDialog* second = starter.CreateDialog(&owner);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(made, 1);
}

TEST(ImageEditDialogStarter, RunEditDialogNeedsADialogClassAndAPicture)
{
    TEditDialogClassRef dialogClass =
        RegisterEditDialogClass("TRunTestDialog", [](QWidget* owner) { return new QDialog(owner); });
    int runs = 0;
    TImageEditDialogStarter* seen = nullptr;
    // The handler captures locals by reference, so it has to be removed before this test returns.
    SetRunEditDialogHandler([&](TImageEditDialogStarter& starter) {
        ++runs;
        seen = &starter;
        return true;
    });
    TPhotoDef* photo = SomeObject<TPhotoDef>();
    TImageInfo* cell = SomeObject<TImageInfo>();

    struct TCase {
        const char* name;
        bool withClass;
        bool withPhoto;
        bool withCell;
        bool expected;
    };
    const TCase cases[] = {
        {"nothing", false, false, false, false},
        {"no picture", true, false, false, false},
        {"no dialog class, product photo", false, true, false, false},
        {"no dialog class, browser picture", false, false, true, false},
        {"product photo", true, true, false, true},
        {"browser picture", true, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        TImageEditDialogStarter starter;
        starter.DialogClass = c.withClass ? dialogClass : nullptr;
        starter.PhotoDef = c.withPhoto ? photo : nullptr;
        starter.ImageInfo = c.withCell ? cell : nullptr;
        EXPECT_EQ(starter.CanStart(), c.expected);
        EXPECT_EQ(RunEditDialog(starter), c.expected);
        EXPECT_EQ(runs, c.expected ? 1 : 0); // nothing is shown without both
        if (c.expected) {
            // The handler must get the caller's own starter, not a copy.
            EXPECT_EQ(seen, &starter);
        }
    }

    // A registered class without a constructor cannot start a dialog.
    TImageEditDialogStarter empty;
    empty.DialogClass = RegisterEditDialogClass("TNoConstructor", nullptr);
    empty.PhotoDef = photo;
    EXPECT_FALSE(RunEditDialog(empty));

    // Without an engine nothing runs.
    SetRunEditDialogHandler(nullptr);
    TImageEditDialogStarter starter;
    starter.DialogClass = dialogClass;
    starter.PhotoDef = photo;
    EXPECT_FALSE(RunEditDialog(starter));
}

} // namespace
} // namespace woc
