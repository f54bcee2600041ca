#pragma once
// Where the organizer's keyword actions read a new keyword text: the rename dialog hands its
// edit to the organizing controller, which reads the text from it once the dialog closed with
// OK. The controller fills the slot while it exists; none: the dialog keeps its edit to itself.
// Main thread.

class QLineEdit;

namespace woc {

class IKeywordEditTaker {
public:
    virtual ~IKeywordEditTaker() = default;
    // The edit the controller reads the new text from (nullptr: the dialog is gone).
    virtual void SetKeywordEdit(QLineEdit* edit) = 0;
};

// The organizing controller, or nullptr.
IKeywordEditTaker*& OrganizingKeywordTaker();

} // namespace woc
