#pragma once
// The program's version data and the "app_info" XML node that requests to the lab's servers and
// several saved files carry, so that the server side can tell which client wrote them.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace woc {

struct TAppInfo {
    QByteArray ProgramFolder; // with a trailing separator
    QByteArray ProductName;
    QByteArray CompanyName;
    QByteArray ProductVersion;
    QByteArray LegalCopyright;
    QByteArray LegalTrademarks;
    QByteArray Comments;
    QByteArray OriginalFilename;
    QByteArray InternalName;
    QByteArray FileDescription;
    QByteArray FileVersion;
};

// The fields from a table of version values by name ("ProductName", "FileVersion", ...); a value
// that the table lacks is empty.
TAppInfo ReadAppInfo(const QHash<QByteArray, QByteArray>& versionValues, const QByteArray& programFolder);
// The program's own version values.
QHash<QByteArray, QByteArray> GetProgramVersionValues();

// The process-wide version data, read on first use.
const TAppInfo& GetAppInfo();

// Writes "exe_version", "product_version", "product_name", "original_filename" and "exe_name"
// (the full file name of the running program), in this order, onto a new last child "app_info"
// of the node, or onto the node itself when `asChild` is false.
void WriteAppInfoNode(const TXMLNode& node, bool asChild);

} // namespace woc
