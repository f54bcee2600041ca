#pragma once
// Folder placeholders in stored paths, such as "{Data}\Images\a.jpg".
//
// The application registers "{Data}" and "{DataLng}" at start-up; later any thread expands and
// collapses paths. A placeholder or folder matches only where the match ends at a separator or
// at the end of the path, so "/x/DataOld/a" never becomes "{Data}Old/a".

#include <QString>

namespace woc {

// Adds the placeholder, or updates its folder (kept without trailing separator, with '/');
// returns the folder with a trailing '/' in `folderOut`.
void RegisterPathMacro(QString& folderOut, const QString& placeholder, const QString& folder);

// The first registered placeholder that begins the path (ignoring case) is replaced by its
// folder; the rest of such a stored path gets '/' for '\'. Other paths come back unchanged.
QString ExpandPathMacros(const QString& path);

// The longest registered, non-empty folder that begins the path at a separator (case-sensitive,
// as file names are) is replaced by its placeholder; of equal folders the first registered.
QString CollapsePathMacros(const QString& path);

// Test helper: forgets every placeholder.
void ClearPathMacros();

} // namespace woc
