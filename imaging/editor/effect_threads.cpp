/*
 * Runs the photo editor's slow picture work on worker threads: one effect on one picture, the
 * decode of a full-size file, and a set of small effect previews. Execute computes into public
 * members, which the owner reads once the thread has ended. Combined effects pass through
 * OwnChain, so that their links point to clones kept in m_chain. The destructors call
 * EndBeforeDestruction first, because Execute uses members that are destroyed right after.
 */
#include "imaging/editor/effect_threads.h"

#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "imaging/effects/abstract_image_effect.h"
#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_library.h"

#include <QPainter>

#include <exception>

namespace woc {

namespace {

// A combined effect refers to effects it does not own (the library's instances, which the main
// thread keeps changing); a clone that goes to another thread gets copies of its own.
void OwnChain(TAbstractImageEffect& effect, std::vector<std::unique_ptr<TAbstractImageEffect>>& owned)
{
    auto* multiple = dynamic_cast<TBitmapEffectApplyMultiple*>(&effect);
    if (!multiple)
        return;
    // Builds the replacement list from clones and drops null links: plain effects {A, null, B}
    // become {A', B'}, with both clones kept in owned. The list holds bare pointers, so owned has
    // to outlive the effect's last use of it.
    std::vector<TAbstractImageEffect*> chain;
    for (TAbstractImageEffect* link : multiple->Effects) {
        if (!link)
            continue;
        owned.push_back(link->Clone());
        OwnChain(*owned.back(), owned);
        chain.push_back(owned.back().get());
    }
    multiple->Effects = std::move(chain);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TApplyEffectThread

TApplyEffectThread::TApplyEffectThread(std::unique_ptr<TAbstractImageEffect> effect,
                                       std::unique_ptr<TBmpEffectCacheEntry> source, TEffectLibrary* library)
    : TWOCThread(true, "ApplyGdiPlusEffectThread"), Effect(std::move(effect)), Source(std::move(source)),
      m_library(library)
{
    if (Effect)
        OwnChain(*Effect, m_chain);
}

TApplyEffectThread::~TApplyEffectThread()
{
    // The run ends before any member goes. The log line reads the effect's name, so it precedes
    // Effect.reset(), and the effect goes before m_chain because its list may point at the clones
    // there.
    EndBeforeDestruction();
    if (Terminated())
        LogThreadMessage(static_cast<int64_t>(ThreadID()), "Effect = " + WideToUtf8(EffectName()) + " was aborted");
    Effect.reset();
    m_chain.clear();
    GPWork.reset();
    WorkBitmap = QImage();
}

QString TApplyEffectThread::EffectName() const
{
    return Effect ? Effect->DisplayName : QString();
}

// Hands the effect its picture, runs it, wraps the output as the entry class named by ResultClass,
// and reports the duration. ResultClass is read during the run, so it has to be set before the
// thread is started.
void TApplyEffectThread::Execute()
{
    if (!Effect || !Source)
        return;
    const int64_t id = static_cast<int64_t>(ThreadID());
    const QByteArray name = WideToUtf8(EffectName());
    LogThreadMessage(id, "Effect = " + name + " is starting");

    // The effect asks through its progress callback whether to stop.
    Effect->SetProgressHandler([this](TImageProgress& progress) {
        if (Terminated())
            progress.Cancel = true;
    });

    // The three bases take their picture differently: TIS3Effect through SetBitmap, TGdiPlusEffect
    // as the image of a GDI+ entry, TBitmapEffect as a QImage in its Bitmap field. An effect of
    // none of these classes ends the run without a Result.
    auto* libraryEffect = dynamic_cast<TIS3Effect*>(Effect.get());
    auto* gdiEffect = dynamic_cast<TGdiPlusEffect*>(Effect.get());
    auto* bitmapEffect = dynamic_cast<TBitmapEffect*>(Effect.get());
    if (!libraryEffect && !gdiEffect && !bitmapEffect)
        return;

    if (libraryEffect) {
        std::lock_guard guard(Source->Lock);
        libraryEffect->SetBitmap(Source->Bitmap);
    } else if (gdiEffect) {
        std::unique_ptr<TGPBmpEffectCacheEntry> copy = Source->ToGP();
        if (!copy)
            return;
        // With a GdiPlus result the working copy is the result entry itself and gets the new image
        // in place; with a Bitmap result it waits in GPWork and is converted at the end.
        if (ResultClass == TCacheEntryClass::GdiPlus)
            Result = std::move(copy);
        else
            GPWork = std::move(copy);
    } else {
        // The deep copy is made under the source's lock, which is released before the slow work
        // begins.
        std::lock_guard guard(Source->Lock);
        WorkBitmap = Source->Bitmap.copy();
    }
    Effect->ReferenceWidth = Source->Width;
    Effect->ReferenceHeight = Source->Height;

    if (Terminated())
        return;
    TGPBmpEffectCacheEntry* gpEntry =
        GPWork ? GPWork.get() : dynamic_cast<TGPBmpEffectCacheEntry*>(Result.get());
    if (gdiEffect && gpEntry)
        gdiEffect->SetImage(gpEntry->Image.Image);
    if (bitmapEffect)
        bitmapEffect->Bitmap = WorkBitmap;
    const bool applied = Effect->Execute();
    const bool timed = Effect->ShouldTime();

    // Tested before applied, so that a run cancelled through the progress callback is not logged
    // as a failed effect.
    if (Terminated())
        return;
    if (!applied) {
        LogThreadMessage(id, "Effect failed: Applied = False");
        // With a GDI+ effect and a GdiPlus result, Result already holds the working copy, which
        // must not be delivered as the outcome.
        Result.reset();
        return;
    }
    QImage output;
    if (gdiEffect && gpEntry)
        gpEntry->Image = TGPBitmap(gdiEffect->TakeImage());
    else if (libraryEffect)
        output = libraryEffect->GetResultBitmap();
    else if (bitmapEffect)
        output = std::move(bitmapEffect->Bitmap);

    if (ResultClass == TCacheEntryClass::Bitmap) {
        if (GPWork) {
            Result = GPWork->ToBmp();
        } else {
            auto entry = std::make_unique<TBmpEffectCacheEntry>();
            entry->CopyInfoFrom(*Source);
            entry->Bitmap = std::move(output);
            Result = std::move(entry);
        }
    } else if (!Result) {
        // Reached by library and bitmap effects with a GdiPlus result; a GDI+ effect has its entry
        // in Result already. A null output leaves the entry with the source's information and no
        // picture assigned.
        auto entry = std::make_unique<TGPBmpEffectCacheEntry>();
        entry->CopyInfoFrom(*Source);
        if (!output.isNull())
            entry->AssignFromBitmap(output);
        Result = std::move(entry);
    }
    if (libraryEffect)
        libraryEffect->FreeImage();
    LogThreadMessage(id, "Effect = " + name + " was finished");
    Result->Effect = Effect->Clone();

    // The next application of this effect knows from the library whether it is fast.
    if (timed && m_library) {
        const QByteArray key = Effect->Name;
        const int32_t duration = Effect->Duration;
        TEffectLibrary* library = m_library;
        // The main thread changes the library's instances, so the write goes through Synchronize.
        // The instance is looked up by key at that moment, and a key without an instance is
        // skipped.
        Synchronize([library, key, duration] {
            if (TAbstractImageEffect* instance = library->GetEffect(key))
                instance->Duration = duration;
        });
    }
}

// ---------------------------------------------------------------------------------------------
// TLoadOriginalImageThread

TLoadOriginalImageThread::TLoadOriginalImageThread(const QString& sourceFile)
    : TWOCThread(true, "LoadOriginalImageThread"), GPPicture(std::make_unique<TGPBmpEffectCacheEntry>()),
      BmpPicture(std::make_unique<TBmpEffectCacheEntry>()), SourceFile(sourceFile)
{
    SetPriority(QThread::LowestPriority);
}

TLoadOriginalImageThread::~TLoadOriginalImageThread()
{
    EndBeforeDestruction();
}

void TLoadOriginalImageThread::Execute()
{
    // Success is assumed first and withdrawn on termination, an invalid bitmap entry or an
    // exception; only the exception also fills ErrorText.
    Succeeded = true;
    ErrorText.clear();
    try {
        // Both pictures come from one decode: no full-size conversion between them.
        QImage bitmap;
        GPPicture->LoadFromFile(SourceFile, &bitmap);
        if (Terminated()) {
            Succeeded = false;
            return;
        }
        BmpPicture->AssignFromGP(*GPPicture, std::move(bitmap));
        if (!BmpPicture->IsValid())
            Succeeded = false;
    } catch (const std::exception&) {
        Succeeded = false;
        ErrorText = QStringLiteral("Failure editing the file %1").arg(SourceFile);
    }
}

// ---------------------------------------------------------------------------------------------
// TGenerateEffectPreviewThread

TGenerateEffectPreviewThread::TGenerateEffectPreviewThread(std::unique_ptr<TBmpEffectCacheEntry> source,
                                                           int32_t tileWidth, int32_t tileHeight,
                                                           TEffectLibrary& library, bool createSuspended)
    : TWOCThread(createSuspended, "EffectPreviewThread"), Source(std::move(source)), TileWidth(tileWidth),
      TileHeight(tileHeight)
{
    for (const auto& group : library.Groups) {
        if (!group)
            continue;
        for (const QByteArray& key : group->Keys) {
            TAbstractImageEffect* effect = library.GetEffect(key);
            // Effects of other contexts get no job. The library's instance is kept just as a
            // pointer to pass on to the finished tile; the clone does the work.
            if (!effect || effect->Context != ecEffects)
                continue;
            TPreviewJob job;
            job.Clone = effect->Clone();
            job.Clone->UsePreviewValues();
            OwnChain(*job.Clone, m_chain);
            job.LibraryEffect = effect;
            job.Key = key;
            job.Caption = effect->DisplayName;
            m_jobs.push_back(std::move(job));
        }
    }
}

TGenerateEffectPreviewThread::~TGenerateEffectPreviewThread()
{
    EndBeforeDestruction();
}

std::vector<std::unique_ptr<TEffectPreviewImage>> TGenerateEffectPreviewThread::TakePreviews()
{
    std::vector<std::unique_ptr<TEffectPreviewImage>> previews = std::move(Previews);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    Previews.clear();
    return previews;
}

void TGenerateEffectPreviewThread::Execute()
{
    if (!Source || TileWidth <= 0 || TileHeight <= 0)
        return;
    for (TPreviewJob& job : m_jobs) {
        // Stopping between tiles keeps those already finished in Previews.
        if (Terminated())
            return;
        QImage tile(TileWidth, TileHeight, QImage::Format_RGB32);
        if (tile.isNull())
            return;
        // A new QImage has undefined pixels, and a picture smaller than the tile would leave some
        // of them showing.
        tile.fill(Qt::white);
        // Each job starts from a fresh copy, or one effect's changes would show in the next tile.
        if (std::unique_ptr<TBmpEffectCacheEntry> copy = Source->FullCopy()) {
            copy->ApplyEffectTo(*job.Clone);
            QPainter painter(&tile);
            painter.drawImage(QPoint(0, 0), copy->Bitmap);
        }
        auto preview = std::make_unique<TEffectPreviewImage>(tile, job.LibraryEffect);
        preview->Caption = job.Caption;
        preview->Name = job.Key;
        Previews.push_back(std::move(preview));
    }
}

} // namespace woc
