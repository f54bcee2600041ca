/*
 * Fills one process-wide record from a built-in table of version values and writes part of it as
 * XML attributes. GetAppInfo joins the table with the program's folder on its first call, and
 * WriteAppInfoNode draws on that record for all attributes but the executable's name.
 */
#include "foundation/xml/app_info.h"

#include "foundation/log/program_folders.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

namespace woc {

QHash<QByteArray, QByteArray> GetProgramVersionValues()
{
    // The program's version resource. FileVersion has four parts, as the lab's servers compare
    // client versions by it. Keep it in step with the project version in CMakeLists.txt.
    return {
        {"ProductName", "photoorder"},
        {"CompanyName", "photoorder developers"},
        {"ProductVersion", "0.1.0"},
        {"LegalCopyright", "Copyright (C) the photoorder developers"},
        {"OriginalFilename", "photoorder"},
        {"InternalName", "photoorder"},
        {"FileDescription", "Photo ordering client"},
        {"FileVersion", "0.1.0.0"},
    };
}

// Copies each field by its exact key. The lookup returns an empty byte array for a missing key, so
// a partial table is fine.
TAppInfo ReadAppInfo(const QHash<QByteArray, QByteArray>& versionValues, const QByteArray& programFolder)
{
    TAppInfo info;
    info.ProgramFolder = programFolder;
    info.ProductName = versionValues.value("ProductName");
    info.CompanyName = versionValues.value("CompanyName");
    info.ProductVersion = versionValues.value("ProductVersion");
    info.LegalCopyright = versionValues.value("LegalCopyright");
    // The built-in table has no entry for this key or for "Comments", so both fields are empty in
    // the record of GetAppInfo.
    info.LegalTrademarks = versionValues.value("LegalTrademarks");
    info.Comments = versionValues.value("Comments");
    info.OriginalFilename = versionValues.value("OriginalFilename");
    info.InternalName = versionValues.value("InternalName");
    info.FileDescription = versionValues.value("FileDescription");
    info.FileVersion = versionValues.value("FileVersion");
    return info;
}

const TAppInfo& GetAppInfo()
{
    // Initialised once, even when several threads make the first call together, and unchanged
    // afterwards, so the returned reference stays valid for callers to keep.
    static const TAppInfo info = ReadAppInfo(GetProgramVersionValues(), WideToUtf8(GetExeFolder()));
    return info;
}

void WriteAppInfoNode(const TXMLNode& node, bool asChild)
{
    if (node.IsNull())
        return;
    const TAppInfo& info = GetAppInfo();
    // AddChild is called on a copy because the parameter is const. The copy refers to the same XML
    // node, so the child still appears under the caller's node.
    const TXMLNode target = asChild ? TXMLNode(node).AddChild("app_info") : node;
    SetAttrStr(target, "exe_version", info.FileVersion);
    SetAttrStr(target, "product_version", info.ProductVersion);
    SetAttrStr(target, "product_name", info.ProductName);
    SetAttrStr(target, "original_filename", info.OriginalFilename);
    // Taken from the running program and not from the table, so it can differ from
    // "original_filename" when the executable has been renamed.
    SetAttrWideStr(target, "exe_name", GetExeFileName());
}

} // namespace woc
