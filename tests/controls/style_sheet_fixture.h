#pragma once
// A registry of all style kinds with the design-error prompt installed, and a style sheet given
// as a string read through the resource manager's design reload, as the program reads
// Design.dat. Dialogs are answered by the scripted fake (Yes unless a test scripts otherwise).

#include "common/scripted_dialogs.h"
#include "common/test_util.h"
#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace woc::test {

// The question every prompt ends with.
inline QString Prompt(const QString& message)
{
    return message + QString::fromLatin1(kDesignErrorQuestion);
}

class StyleSheetTest : public ::testing::Test {
protected:
    StyleSheetTest()
    {
        RegisterStyleKinds(Registry);
        SetStyleRegistry(&Registry);
        SetDesignErrorReporter(&Reporter);
        Answer({kMrYes});
    }
    ~StyleSheetTest() override
    {
        SetStyleRegistry(nullptr);
        SetDesignErrorReporter(nullptr);
    }

    void Answer(std::vector<int> answers) { InstallScriptedCustomButtonDlg(Asked, std::move(answers)); }

    // Writes the elements as the data folder's Design.dat and reloads the design.
    void ReadSheet(const QByteArray& elements)
    {
        WriteFile(m_dir.filePath(QStringLiteral("Data/Design.dat")), "<design>" + elements + "</design>");
        if (!Manager) {
            Manager = std::make_unique<TECResourceManager>();
            Manager->SetProjectDirectory(m_dir.path());
            Manager->SetDataFolder(QStringLiteral("Data"));
            Manager->SetResourceFile(QStringLiteral("Resources"));
            Manager->SetDesignFile(QStringLiteral("Design.dat"));
        }
        Manager->ReloadDesign();
    }

    // The message of what ReadSheet raises, empty when it raises nothing.
    std::string SheetError(const QByteArray& elements)
    {
        try {
            ReadSheet(elements);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    template <class T>
    T* Style(const char* kind, const char* name)
    {
        return dynamic_cast<T*>(Registry.FindStyleData(kind, name, false));
    }

    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const TAskedDialog& dialog : Asked)
            texts << dialog.Text;
        return texts;
    }

    TStyleRegistry Registry;
    TDesignErrorPrompt Reporter;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TECResourceManager> Manager;

private:
    QTemporaryDir m_dir;
};

} // namespace woc::test
