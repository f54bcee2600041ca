#pragma once
// Shared pieces of the image-server tests: a stand-in image utility that decodes pictures with
// Qt and counts its loads, a requester window that answers 9260 and records 9261, and
// the shared hang guard.

#include "common/hang_guard.h"
#include "foundation/text/small_helpers.h"
#include "foundation/messages/messages.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/bitmap_cache.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace woc::test {

// Decodes with QImage and fits the result into the box (any size: it also enlarges), 24-bit.
class TFakeImageUtils : public TImageUtils {
public:
    QImage LoadFittedBitmap(const QString& fileName, int maxWidth, int maxHeight, int& width, int& height) override
    {
        Loads.fetch_add(1);
        {
            std::lock_guard guard(m_lock);
            LoadedFiles.push_back(fileName);
        }
        if (WhileLoading)
            WhileLoading(fileName);
        QImage source(fileName);
        if (source.isNull())
            return {};
        width = source.width();
        height = source.height();
        if (maxWidth <= 0 && maxHeight <= 0)
            return source.convertToFormat(QImage::Format_RGB888);
        int fitWidth = 0;
        int fitHeight = 0;
        ScaleSizeToFit(width, height, maxWidth > 0 ? maxWidth : width, maxHeight > 0 ? maxHeight : height, fitWidth,
                       fitHeight);
        return source.scaled(fitWidth, fitHeight).convertToFormat(QImage::Format_RGB888);
    }

    std::vector<QString> Loaded() const
    {
        std::lock_guard guard(m_lock);
        return LoadedFiles;
    }

    std::atomic<int> Loads{0};
    // Called on the loading thread before each decode (set before loads start).
    std::function<void(const QString&)> WhileLoading;

private:
    mutable std::mutex m_lock;
    std::vector<QString> LoadedFiles;
};

// Replaces the process-wide image utility for the life of the object; the real one comes back.
class TFakeImageUtilsScope {
public:
    TFakeImageUtilsScope()
    {
        auto fake = std::make_unique<TFakeImageUtils>();
        Fake = fake.get();
        FreeImageUtils();
        RegisterImageUtils(std::move(fake));
    }
    ~TFakeImageUtilsScope()
    {
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    TFakeImageUtils* Fake = nullptr;
};

// A PNG picture of the size in one colour.
inline bool MakePicture(const QString& path, int width, int height, QColor color = Qt::darkGreen)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image.save(path, "PNG");
}

// A preload requester: answers 9260 with Wanted(param, query) and records what it was asked and
// told.
class TFakeRequester : public QObject {
public:
    struct TQuery {
        intptr_t Param;
        int32_t Tag;
        uint8_t Urgent;
        uint8_t NearOnly;
    };
    struct TNotice {
        intptr_t Param;
        int32_t Tag;
    };

    std::function<bool(intptr_t param, const TPreloadQuery& query)> Wanted = [](intptr_t, const TPreloadQuery&) {
        return true;
    };
    std::vector<TQuery> Queries;
    std::vector<TNotice> Ready;

    // Delivers the posted notices that wait for this object.
    void DeliverPosted() { QCoreApplication::sendPostedEvents(this, kPreloadReadyMessage); }

protected:
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, kPreloadQueryMessage)) {
            const auto* query = reinterpret_cast<const TPreloadQuery*>(m->LParam);
            Queries.push_back({m->WParam, query->RequesterTag, query->Urgent, query->NearOnly});
            m->Result = Wanted(m->WParam, *query) ? 1 : 0;
            return true;
        }
        if (TWOCMessage* m = AsWOCMessage(e, kPreloadReadyMessage)) {
            Ready.push_back({m->WParam, static_cast<int32_t>(m->LParam)});
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace woc::test
