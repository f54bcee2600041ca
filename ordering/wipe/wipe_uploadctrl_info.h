#pragma once
// The files the WIPE server still expects of an order's upload: taken over from a
// "getOrderResumeInfo" answer and walked one by one. The list shares the answer's file records
// (they stay alive as long as the list holds them, whatever becomes of the answer).
//
// One worker thread.

#include "ordering/wipe/wipe_containers.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TWIPEUploadctrlInfo {
public:
    // Files := files, NextIndex := 0, TotalBytes := the sum of their sizes. DoneBytes stays.
    void AssignFiles(const wipe::TFileArray& files)
    {
        Files = files;
        NextIndex = 0;
        TotalBytes = 0;
        for (const auto& file : Files)
            if (file)
                TotalBytes += file->filesize;
    }
    bool HasMoreFiles() const { return !Files.empty() && NextIndex >= 0 && static_cast<size_t>(NextIndex) < Files.size(); }
    // The next file and on to the one after; none when there are no files (ask HasMoreFiles).
    std::shared_ptr<wipe::TFile> NextFile()
    {
        if (!HasMoreFiles())
            return {};
        return Files[static_cast<size_t>(NextIndex++)];
    }

    int32_t NextIndex = 0;
    wipe::TFileArray Files;
    uint32_t TotalBytes = 0;
    uint32_t DoneBytes = 0; // of the files uploaded through this list
};

} // namespace woc
