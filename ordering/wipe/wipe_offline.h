#pragma once
// What the WIPE offline orders (a disc, a memory card, a folder; TWIPE's offline operations in
// wipe_offline.cpp) share with their callers and tests beside the protocol object.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace woc {

// Targets of an offline order.
inline constexpr uint8_t kOfflineTargetOrderFolder = 0; // made when missing (a disc order, a folder)
inline constexpr uint8_t kOfflineTargetMemoryCard = 1;  // a new numbered folder on the card
// Any other value: the order folder as it is, nothing made.

// The free bytes of the drive that holds the path; the default asks the file system.
using TDiskFreeQuery = std::function<int64_t(const QString& path)>;
// An empty query restores the default (tests install their own).
void SetOfflineDiskFreeQuery(TDiskFreeQuery query);

// The first free numbered folder of a memory card: the card's folder, a separator, then 01,
// 02, ... (at least two digits); the first whose folder does not exist.
QString NextMemoryCardFolder(const QString& cardFolder);

// The new names of the order folder's subfolders that the disc already holds: "CD-order<n>",
// n from 1 the smallest that neither the disc's names nor the folder's subfolders hold (letter
// case ignored); the other subfolders keep their names. Pairs (old, new) in the folders' order.
QList<QPair<QString, QString>> PlanSequenceFolderRenames(const QStringList& subfolders, const QStringList& discNames);

} // namespace woc
