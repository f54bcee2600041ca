#include "imaging/server/photo_file_data.h"

#include <QDataStream>
#include <QDrag>
#include <QIODevice>
#include <QUrl>
#include <QWidget>

namespace woc {

namespace {

constexpr quint32 kStreamVersion = 1;

} // namespace

TPhotoFileData::TPhotoFileData(const QString& fileName, const QString& secondName, const QString& text,
                               uint8_t flag1, uint8_t flag2, uint8_t flag3)
    : FileName(fileName), SecondName(secondName), Text(text), Flag1(flag1), Flag2(flag2), Flag3(flag3)
{
}

int TPhotoFileList::Add(std::unique_ptr<TPhotoFileData> data)
{
    Items.push_back(std::move(data));
    return Count() - 1;
}

TPhotoFileData* TPhotoFileList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

void TPhotoFileDataObject::AddFile(const QString& fileName, const QString& secondName, uint8_t flag1,
                                   uint8_t flag2, const QString& text)
{
    Files.Add(std::make_unique<TPhotoFileData>(fileName, secondName, text, flag1, flag2));
    UpdateFormats();
}

void TPhotoFileDataObject::UpdateFormats()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kStreamVersion << static_cast<qint32>(Files.Count());
    QList<QUrl> urls;
    for (int i = 0; i < Files.Count(); ++i) {
        const TPhotoFileData* data = Files.GetItem(i);
        out << data->FileName << data->SecondName << data->Text << data->Flag1 << data->Flag2 << data->Flag3;
        urls << QUrl::fromLocalFile(data->FileName);
    }
    setData(QString::fromLatin1(kMimeType), bytes);
    setUrls(urls);
}

std::unique_ptr<TPhotoFileList> TPhotoFileDataObject::ReadFiles(const QMimeData* data)
{
    auto list = std::make_unique<TPhotoFileList>();
    if (!data)
        return list;
    if (data->hasFormat(QString::fromLatin1(kMimeType))) {
        const QByteArray bytes = data->data(QString::fromLatin1(kMimeType));
        QDataStream in(bytes);
        quint32 version = 0;
        qint32 count = 0;
        in >> version >> count;
        if (version == kStreamVersion && count >= 0) {
            for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                auto item = std::make_unique<TPhotoFileData>();
                in >> item->FileName >> item->SecondName >> item->Text >> item->Flag1 >> item->Flag2 >> item->Flag3;
                if (in.status() == QDataStream::Ok)
                    list->Add(std::move(item));
            }
            return list;
        }
    }
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            list->Add(std::make_unique<TPhotoFileData>(url.toLocalFile(), url.toLocalFile(), QString(), 0, 0));
    return list;
}

TPhotoFileDragObject::TPhotoFileDragObject(QWidget* sourceControl)
    : SourceControl(sourceControl), DataObject(std::make_unique<TPhotoFileDataObject>())
{
}

Qt::DropAction TPhotoFileDragObject::Execute(Qt::DropActions actions, Qt::DropAction defaultAction)
{
    if (!DataObject || !SourceControl)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(SourceControl); // the source control owns it; the drag owns the data
    drag->setMimeData(DataObject.release());
    return drag->exec(actions, defaultAction);
}

} // namespace woc
