#include "foundation/errors/woc_error.h"

#include "foundation/errors/system_report.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/messages.h"

#include <QEvent>
#include <QHash>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace woc {

namespace {

std::mutex g_lastErrorLock;
TWOCError g_lastError;

std::mutex g_paramsLock;
TErrorMsgParams g_params;

// Base messages without placeholders, by code.
const QHash<int32_t, QString>& PlainMessages()
{
    static const QHash<int32_t, QString> table = {
        {0, QStringLiteral("Kein Fehler")},
        {3, QStringLiteral("Diese Funktion wird in der vorliegenden Programmversion nicht unterstützt.")},
        {5, QStringLiteral("Abbruch durch Benutzer")},
        {112, QStringLiteral("Abbruch durch Benutzer")},
        {45, QStringLiteral("Es konnte keine Verbindung zu dem eingetragenen Proxy-Server aufgebaut werden. Bitte "
                            "überprüfen Sie Ihre Netzwerkverbindung.")},
        {46, QStringLiteral("Die Verbindung ins Internet ist nicht zustande gekommen. Bitte überprüfen Sie Ihre "
                            "Netzwerkverbindung. ")},
        {47, QStringLiteral("Es konnte keine Session mit dem Server hergestellt werden.")},
        {50, QStringLiteral("Die von Ihnen ausgewählte Versandart ist zur Zahlungsart nicht kompatibel. Bitte passen "
                            "Sie Ihre Eingabe an.")},
        {51, QStringLiteral("Probleme bei der Internetverbindung verhindern die korrekte Datenübertragung. Bitte "
                            "stellen Sie die Verbindung wieder her und versuchen Sie es erneut.")},
        {53, QStringLiteral("Die Verbindung mit dem Server konnte nicht hergestellt werden. Bitte versuchen Sie es "
                            "später noch mal oder kontaktieren Sie den Support.")},
        {100, QStringLiteral("Interner Server-Fehler bei der Single Sign-On Autorisierung.")},
        {101, QStringLiteral("Die eingegebene Nummer Ihrer Bonuskarte ist ungültig. Bitte wiederholen Sie Ihre "
                             "Eingabe.")},
        {103, QStringLiteral("Login fehlgeschlagen. Bitte überprüfen Sie Ihre Eingaben.")},
        {104, QStringLiteral("Es existiert bereits ein Benutzer mit dieser eMail-Adresse. Bitte verwenden Sie eine "
                             "andere.")},
        {106, QStringLiteral("Die angegebene Postleitzahl ist ungültig")},
        {109, QStringLiteral("Unbekannte Gutschein-Nummer.")},
        {110, QStringLiteral("Unbekannter Benutzer. Bitte überprüfen Sie Ihre eMail-Adresse.")},
        {111, QStringLiteral("Ihre Antwort ist nicht korrekt. Bitte überprüfen Sie Ihre Eingabe und achten Sie dabei "
                             "auf die korrekte Schreibweise.")},
        {113, QStringLiteral("Die angegebene E-Mail-Adresse ist ungültig")},
        {114, QStringLiteral("Fehler bei der Auswahl der Lieblingsfiliale.")},
        {115, QStringLiteral("Gutschein wurde bereits verwendet.")},
        {116, QStringLiteral("Diese Client-Version ist veraltet. Bitte aktualisieren Sie Ihre Software.")},
        {120, QStringLiteral("Coupon would have no monetary benefit.")},
        {130, QStringLiteral("Die Lastschriftdaten sind ungültig.")},
        {132, QStringLiteral("Die KreditkartenDaten sind ungültig.")},
        {133, QStringLiteral("Dieser Kreditkartendatentyp wird nicht mehr unterstützt.")},
        {140, QStringLiteral("Die von ihnen ausgewählte Filale ist ungültig. Bitte benutzen Sie die Filialsuche um "
                             "eine andere Filiale auszuwählen.")},
        {141, QStringLiteral("Internal Server Error: The server could not process your order.")},
        {142, QStringLiteral("The configured pickup-store could not be found")},
        {150, QStringLiteral("Die Kreditkartennummer ist zu kurz")},
        {151, QStringLiteral("Die Kreditkartendaten sind ungültig")},
        {152, QStringLiteral("Die CVV-/CVC-Nummer ist zu kurz")},
        {153, QStringLiteral("Bitte geben Sie Ihre Kreditkartendaten ein.")},
        {154, QStringLiteral("Die angegebene Kontonummer ist ungültig")},
        {155, QStringLiteral("Die angegebene Bankleitzahl ist ungültig")},
        {162, QStringLiteral("Gutschein ist bereits reserviert.")},
        {179, QStringLiteral("Diese Zahlart steht Ihnen nicht zur Verfügung - begleichen Sie bitte Ihre offenen "
                             "Rechnungen!")},
        {180, QStringLiteral("Das eingegebene Geburtsdatum ist ungültig.")},
        {181, QStringLiteral("Die Lastschriftdaten sind unvollständig.")},
        {185, QStringLiteral("Payment declined by payment provider.")},
        {186, QStringLiteral("Payment cancelled by user.")},
        {187, QStringLiteral("Internal error at payment provider.")},
        {188, QStringLiteral("No order has been declared.")},
        {201, QStringLiteral("Funktion \"PopulateFields\" schlägt fehl: ")},
        {202, QStringLiteral("Funktion \"DeleteFormat\" schlägt fehl: ")},
        {205, QStringLiteral("Interner Fehler beim Einfügen des Produkts.")},
        {206, QStringLiteral("Funktion \"CartHandling\" schlägt fehl: ")},
        {207, QStringLiteral("Beim Aktualisieren der Preisliste ist ein Fehler aufgetreten. Es werden weiterhin die "
                             "alten Preise angezeigt. Um aktuelle Preise zu erhalten müssen Sie den Vorgang "
                             "wiederholen.")},
        {208, QStringLiteral("XML-Datei korrupt: ")},
        {209, QStringLiteral("Der Warenkorb konnte nicht berechnet werden. Bitte versuchen Sie es später noch mal.")},
        {210, QStringLiteral("Die Bestellübersicht konnte nicht geladen werden. Bitte versuchen Sie es später noch "
                             "mal.")},
        {211, QStringLiteral("Datei konnte nicht geöffnet werden")},
        {212, QStringLiteral("Es steht nicht mehr genügend Arbeitsspeicher zur Verfügung")},
        {213, QStringLiteral("Der verfügbare Arbeitsspeicher wird knapp. Bitte schließen Sie ihre Bestellung ab")},
        {214, QStringLiteral("Die Preisinformationen sind möglicherweise veraltet. Möchten Sie die Preise jetzt "
                             "aktualisieren?")},
        {215, QStringLiteral("Der Warenkorb konnte nicht gespeichert werden!")},
        {216, QStringLiteral("Es ist nicht genügend Speicherplatz verfügbar! Bitte korrigieren Sie Ihre Auswahl.")},
        {217, QStringLiteral("Die Produktdaten sind nicht vollständig.")},
        {219, QStringLiteral("Unbekanntes Format. Das Fotobuch kann nicht geladen werden.")},
        {220, QStringLiteral("CD konnte nicht gebrannt werden.")},
        {221, QStringLiteral("Der angegebene Login-Name ist ungültig")},
        {222, QStringLiteral("The software has detected some possible problems with one or more of your photobooks. "
                             "Please review them.")},
        {223, QStringLiteral("One or more your photobooks have an invalid page count. Please go back to the Editor "
                             "and review them.")},
        {224, QStringLiteral("The \"Edit user account\" button is activated, but the editaccounturl ist not "
                             "defined!")},
        {225, QStringLiteral("There is insufficient disc space available on the selected device! Please select "
                             "another device or free some space.")},
        {250, QStringLiteral("The original file could not be backed up. Please make sure that it is not "
                             "write-protected.")},
        {251, QStringLiteral("The original file could not be restored. Please make sure that you have the required "
                             "access-rights.")},
        {300, QStringLiteral("Die Zahlungsart wird nicht unterstützt.")},
        {602, QStringLiteral("Ein Bild konnte nicht berechnet werden. Bitte wenden Sie sich an den Support. "
                             "Details: ")},
        {605, QStringLiteral("Das Bild konnte nicht korrekt gespeichert werden.")},
        {606, QStringLiteral("Die Bitmapkonvertierung ist fehlgeschlagen.")},
        {607, QStringLiteral("Fehler beim Lesen des Pixel-Formats.")},
        {608, QStringLiteral("Fehler beim Lesen der Bilddimensionen.")},
        {609, QStringLiteral("Fehler beim Erstellen des Bitmaps.")},
        {610, QStringLiteral("Fehler beim DrawImage.")},
        {611, QStringLiteral("GDIPlus-Fehler")},
        {615, QStringLiteral("Not enough memory available to render the bitmap.")},
        {616, QStringLiteral("Fehler bei der EXIF - Datenübertragung.")},
        {617, QStringLiteral("EXIF-property could not be added to image.")},
        {650, QStringLiteral("Fehler beim Erzeugen eines Bitmaps")},
        {700, QStringLiteral("Generic Quillmar error.")},
        {701, QStringLiteral("New version of Quillmar-DLL required.")},
        {702, QStringLiteral("Error within Drag&Drop (Quillmar is involved).")},
        {703, QStringLiteral("Error during Quillmar's automatic mode.")},
        {704, QStringLiteral("Error during clustering-process of pictures.")},
        {800, QStringLiteral("Generic error during geometric computations.")},
        {801, QStringLiteral("Degeneration case occured during geometric computations.")},
        {802, QStringLiteral("Error computing the intersection of two geometric objects.")},
        {803, QStringLiteral("Integrity of geometric object violated.")},
        {900, QStringLiteral("General failure during font compatibility check.")},
        {901, QStringLiteral("Incompatible operating system for font compatibility checking (Windows 2000 "
                             "required).")},
        {1500, QStringLiteral("Der Update-Request konnte nicht erstellt werden.")},
        {1501, QStringLiteral("Der Update-Request konnte nicht abgeschickt werden. Bitte überprüfen Sie Ihre "
                              "Internet-Verbindung.")},
        {1502, QStringLiteral("Die Antwort des Update-Server ist leer. Bitte kontaktieren Sie den Hotline-Support.")},
        {1503, QStringLiteral("Die Antwort des Update-Server ist ungültig. Bitte kontaktieren Sie den "
                              "Hotline-Support.")},
        {1506, QStringLiteral("Das Entpacken der Update-Dateien ist fehlgeschlagen. Bitte stellen Sie sicher, dass "
                              "genug Speicherplatz vorhanden ist.")},
        {1508, QStringLiteral("Das Update wurde noch nicht abgeschlossen. Bitte versuchen Sie es später noch mal.")},
        {1509, QStringLiteral("Der Warenkorb konnte nicht korrekt geladen werden. Einige Artikel könnten "
                              "verlorengegangen sein.")},
        {1511, QStringLiteral("Failed to copy ShopIni.dat into data folder. Please check your access rights.")},
        {3001, QStringLiteral("The product is empty.")},
        // 3002 to 3004 keep their "%d"; the cart-item errors fill 3003 and 3004.
        {3002, QStringLiteral("Page %d is empty.")},
        {3003, QStringLiteral("Please add additional photos to the dvd show. At least %d pictures are required.")},
        {3004, QStringLiteral("Too many photos were added to the dvd show. The maximum amount of photos is %d.")},
        {3005, QStringLiteral("The photobook is empty.")},
        {3006, QStringLiteral("The calendar is empty")},
        {3008, QStringLiteral("The product is incomplete. There is at least one image-placeholder empty!")},
        {99997, QStringLiteral("A Image file that is needed for continuing the operation was not found. The current "
                               "operation was cancelled.")},
        {99999, QStringLiteral("This is just a test")},
    };
    return table;
}

// Base messages whose "%s" takes the wide detail, by code.
const QHash<int32_t, QString>& WideDetailMessages()
{
    static const QHash<int32_t, QString> table = {
        {52, QStringLiteral("Der Upload der Datei %s ist fehlgeschlagen. Bitte wiederholen Sie den Vorgang.")},
        {218, QStringLiteral("Für AppIni.%s wurde kein Wert angegeben.")},
        {600, QStringLiteral("Das Anpassen der Größe des Bildes %s ist fehlgeschlagen!")},
        {601, QStringLiteral("Das Zuschneidern der Bildes %s ist fehlgeschlagen!")},
        {604, QStringLiteral("Das Bild %s konnte nicht korrekt für die Übertragung vorbereitet werden.")},
        {653, QStringLiteral("Das Bild %s konnte nicht korrekt für die Übertragung vorbereitet werden.")},
        {612, QStringLiteral("Die Prüfung auf Isochromität ist fehlgeschlagen. [Code: %s]!")},
        {613, QStringLiteral("Die Änderung der Auflösung ist fehlgeschlagen. [Code: %s]")},
        {651, QStringLiteral("Fehler in der RenderEngine bei Bild %s")},
        {652, QStringLiteral("Fehler beim Speichern des Bitmaps %s als File")},
        {1505, QStringLiteral("Das Schreiben der Datei \"%s\" ist fehlgeschlagen. Bitte stellen Sie sicher, dass Sie "
                              "Schreibrechte besitzen oder kontaktieren Sie Ihren Systemadministrator.")},
        {1507, QStringLiteral("Fehler beim Updateserver: %s")},
        // No placeholder: the wide detail is passed and not shown.
        {1510, QStringLiteral("Fehler beim herunterladen! Bitte kontaktieren Sie den Hotline-Support.")},
    };
    return table;
}

const QString& CommunicationMessage()
{
    static const QString text = QStringLiteral(
        "Kommunikationsproblem mit dem Server (Code %s). Bitte versuchen Sie es später noch einmal.");
    return text;
}

std::mutex g_textSourceLock;
TErrorTextSource g_textSource;

// The customer's text of the key, or the table's message.
QString Translated(const QByteArray& key, const QString& message)
{
    TErrorTextSource source;
    {
        std::lock_guard guard(g_textSourceLock);
        source = g_textSource;
    }
    if (!source)
        return message;
    try {
        const QString text = source(key);
        return text.isEmpty() ? message : text;
    } catch (...) {
        return message;
    }
}

// The base message of a record; detailUsed tells that the detail is already in it.
QString BaseMessage(const TWOCError& e, bool& detailUsed)
{
    detailUsed = false;
    switch (e.Code) {
    case kErrorCommunication:
    case 118:
        return FormatWide(Translated(ErrorTextKey(kErrorCommunication), CommunicationMessage()),
                          {e.Detail.isEmpty() ? QStringLiteral("2099") : TrimUtf8ToWide(e.Detail)});
    case 48:
    case 49:
        return FormatWide(Translated(ErrorTextKey(kErrorCommunication), CommunicationMessage()),
                          {QStringLiteral("2000")});
    case 160:
        return e.Detail.isEmpty() ? Translated(ErrorTextKey(160), QStringLiteral("Gutschein ist ungültig."))
                                  : Utf8ToWide(e.Detail);
    case 603:
    case 8888:
        // The wide detail as the ANSI code page holds it.
        return AnsiToWide(WideToAnsi(e.WideDetail));
    default:
        break;
    }
    const auto& plain = PlainMessages();
    if (auto it = plain.constFind(e.Code); it != plain.constEnd())
        return Translated(ErrorTextKey(e.Code), it.value());
    const auto& withWide = WideDetailMessages();
    if (auto it = withWide.constFind(e.Code); it != withWide.constEnd())
        return FormatWide(Translated(ErrorTextKey(e.Code), it.value()), {e.WideDetail});
    QString text =
        FormatWide(Translated(kOtherErrorTextKey, QStringLiteral("Fehler (Code %s)")), {QString::number(e.Code)});
    if (!e.Detail.isEmpty()) {
        text += QStringLiteral(": ") + Utf8ToWide(e.Detail);
        detailUsed = true;
    }
    return text;
}

// An exception message from a library as the program's byte string.
QByteArray ForeignMessage(const char* what)
{
    const QByteArray raw(what ? what : "");
    QString decoded;
    if (Utf8DecodeChecked(raw.constData(), raw.size(), decoded))
        return WideToUtf8(decoded);
    return raw; // not UTF-8: taken as ANSI
}

void StoreLastError(const TWOCError& error)
{
    std::lock_guard guard(g_lastErrorLock);
    g_lastError = error;
}

bool HasSystemReport(int32_t code)
{
    return code >= kErrorResizeFailed && code <= kErrorResolutionChange;
}

// The detail a customer is shown: the system report (code, tag, then the system's name,
// processor, memory, swap and graphics-object lines around the detail) is for the support, who
// get it from the report window and the log, not for the message.
QByteArray DetailWithoutSystemReport(const QByteArray& detail)
{
    if (!detail.startsWith("Code=") || !detail.toLower().contains("swapdatei"))
        return detail;
    const QList<QByteArray> lines = detail.split('\n');
    constexpr qsizetype kHead = 2;  // code, tag
    constexpr qsizetype kTail = 5;  // system, processor, memory, swap, graphics objects
    if (lines.size() < kHead + kTail + 1)
        return {};
    QByteArray kept;
    for (qsizetype i = kHead; i < lines.size() - kTail; ++i) {
        if (i > kHead)
            kept += '\n';
        kept += lines[i];
    }
    return kept.endsWith('\r') ? kept.chopped(1) : kept;
}

// The formatted text, and the system report of an image error on a line of its own.
void LogError(const QByteArray& text, const TWOCError& formatted)
{
    LogMessage(text);
    if (HasSystemReport(formatted.Code))
        LogMessage(formatted.Detail);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TWOCError MakeWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail, const QString& wideDetail)
{
    return TWOCError{code, sourceTag, detail, wideDetail};
}

bool HasWOCError(const TWOCError& error)
{
    return error.Code != 0;
}

QByteArray FormatWOCError(TWOCError& error, bool appendDetails)
{
    bool detailUsed = false;
    const QString base = BaseMessage(error, detailUsed);
    const QByteArray shownDetail = DetailWithoutSystemReport(error.Detail);
    if (HasSystemReport(error.Code)) {
        error.Detail = AppendSystemReport(error.Code, error.SourceTag, error.Detail);
        // The report form shows the latest report.
        SetGDIErrorInfoText(Utf8ToWide(error.Detail));
    }
    TVarRecArray parts{base};
    if (appendDetails) {
        if (!shownDetail.isEmpty() && !detailUsed) {
            parts.emplace_back(" (");
            parts.emplace_back(shownDetail);
            parts.emplace_back(")");
        }
        if (!error.WideDetail.isEmpty()) {
            parts.emplace_back(" [");
            parts.emplace_back(error.WideDetail);
            parts.emplace_back("]");
        }
        if (!error.SourceTag.isEmpty()) {
            parts.emplace_back(" @");
            parts.emplace_back(error.SourceTag);
        }
    }
    return ConcatArgsToUtf8(parts);
}

void SetErrorTextSource(TErrorTextSource source)
{
    std::lock_guard guard(g_textSourceLock);
    g_textSource = std::move(source);
}

QByteArray ErrorTextKey(int32_t code)
{
    return "WOCError_" + QByteArray::number(code);
}

std::vector<int32_t> ErrorCodesWithMessage()
{
    std::vector<int32_t> codes = {kErrorCommunication, 160};
    for (const auto* table : {&PlainMessages(), &WideDetailMessages()})
        for (auto it = table->constBegin(); it != table->constEnd(); ++it)
            codes.push_back(it.key());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

QString ErrorBaseMessage(int32_t code)
{
    switch (code) {
    case kErrorCommunication:
    case 48:
    case 49:
    case 118:
        return CommunicationMessage();
    case 160:
        return QStringLiteral("Gutschein ist ungültig.");
    case 603:
    case 8888:
        return {};
    default:
        break;
    }
    for (const auto* table : {&PlainMessages(), &WideDetailMessages()})
        if (auto it = table->constFind(code); it != table->constEnd())
            return it.value();
    return QStringLiteral("Fehler (Code %s)");
}

QByteArray GetWOCErrorText(const TWOCError& error)
{
    TWOCError copy = error;
    return FormatWOCError(copy, false);
}

QByteArray GetErrorCodeText(int32_t code)
{
    TWOCError e;
    e.Code = code;
    return GetWOCErrorText(e);
}

QString ErrorCodeToWide(int32_t code)
{
    return Utf8ToWide(GetErrorCodeText(code));
}

QByteArray AppendSystemReport(int32_t code, const QByteArray& sourceTag, const QByteArray& detail)
{
    // Never a second report.
    if (detail.toLower().contains("swapdatei"))
        return detail;
    const TSystemReportData sys = GetSystemReportData();
    const QByteArray crlf("\r\n");
    const QByteArray cpu = "CPU: Arch.=" + QByteArray::number(sys.ProcessorArchitecture)
                           + ", Procs=" + QByteArray::number(sys.NumberOfProcessors)
                           + ", Typ=" + QByteArray::number(sys.ProcessorType)
                           + ", Lvl=" + QByteArray::number(sys.ProcessorLevel)
                           + ", Rev=" + QByteArray::number(sys.ProcessorRevision)
                           + ", OEM_ID=" + QByteArray::number(sys.OemId);
    const QByteArray ram = "RAM:" + QByteArray::number(static_cast<qulonglong>(sys.AvailPhys >> 20)) + "MB/"
                           + QByteArray::number(static_cast<qulonglong>(sys.TotalPhys >> 20)) + "MB Belegt: "
                           + QByteArray::number(sys.MemoryLoad) + "%";
    const QByteArray swap = "Swapdatei:" + QByteArray::number(static_cast<qulonglong>(sys.AvailPageFile >> 20))
                            + "MB/" + QByteArray::number(static_cast<qulonglong>(sys.TotalPageFile >> 20)) + "MB";
    return ConcatArgsToUtf8({QByteArray("Code=" + QByteArray::number(code)), crlf, sourceTag, crlf, detail, crlf,
                             GetWindowsVersionText(), crlf, cpu, crlf, ram, crlf, swap, crlf,
                             QByteArray("GDIObjs=" + QByteArray::number(CountGDIObjects()))});
}

QByteArray GPStatusToText(int status)
{
    static const char* const kNames[] = {
        "Ok",
        "GenericError",
        "InvalidParameter",
        "OutOfMemory",
        "ObjectBusy",
        "InsufficientBuffer",
        "NotImplemented",
        "Win32Error",
        "WrongState",
        "Aborted",
        "FileNotFound",
        "ValueOverflow",
        "AccessDenied",
        "UnknownImageFormat",
        "FontFamilyNotFound",
        "FontStyleNotFound",
        "NotTrueTypeFont",
        "UnsupportedGdiplusVersion",
        "GdiplusNotInitialized",
        "PropertyNotFound",
        "PropertyNotSupported",
    };
    if (status < 0 || status > 20)
        return "Unknown";
    return kNames[status];
}

// ---------------------------------------------------------------------------------------------

TWOCError SetLastWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail,
                          const QString& wideDetail, bool appendDetails)
{
    TWOCError error = MakeWOCError(code, sourceTag, detail, wideDetail);
    StoreLastError(error);
    const QByteArray text = FormatWOCError(error, appendDetails);
    LogError(text, error);
    return error;
}

TWOCError SetLastWOCErrorFromException(const std::exception& e, const QByteArray& sourceTag)
{
    if (const auto* w = dynamic_cast<const EWOCException*>(&e))
        return SetLastWOCError(w->Code(), sourceTag, w->Error().Detail, w->Error().WideDetail, true);
    return SetLastWOCError(kErrorUnexpected, sourceTag, ForeignMessage(e.what()), ExceptionClassName(e), true);
}

TWOCError SetLastWOCErrorFromException(std::exception_ptr e, const QByteArray& sourceTag)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return SetLastWOCErrorFromException(ex, sourceTag);
    } catch (...) {
    }
    return SetLastWOCError(kErrorUnexpected, sourceTag, "Unknown exception", {}, true);
}

bool AsksToRetry(const TErrorMsgParams* params)
{
    return params != nullptr &&
           std::find(params->Buttons.begin(), params->Buttons.end(), TAppMsgDlgBtn::bRetry) != params->Buttons.end();
}

TWOCError GetLastWOCError()
{
    std::lock_guard guard(g_lastErrorLock);
    return g_lastError;
}

void ClearLastWOCError()
{
    StoreLastError(TWOCError());
}

// ---------------------------------------------------------------------------------------------

EWOCException::EWOCException(const TWOCError& error, bool appendDetails) : m_error(error)
{
    m_message = FormatWOCError(m_error, appendDetails);
    StoreLastError(m_error);
    LogError(m_message, m_error);
}

EWOCException EWOCException::CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail,
                                        const QString& wideDetail, bool appendDetails)
{
    return EWOCException(MakeWOCError(code, sourceTag, detail, wideDetail), appendDetails);
}

EWOCException EWOCException::CreateFromError(const TWOCError& error, bool appendDetails)
{
    return EWOCException(error, appendDetails);
}

EWOCException EWOCException::CreateFromException(const std::exception& e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (const auto* w = dynamic_cast<const EWOCException*>(&e)) {
        TWOCError error = w->Error();
        error.SourceTag = sourceTag;
        return EWOCException(error, appendDetails);
    }
    const int32_t code = dynamic_cast<const ETransportException*>(&e) ? kErrorCommunication : kErrorUnexpected;
    return EWOCException(MakeWOCError(code, sourceTag, ForeignMessage(e.what()), ExceptionClassName(e)),
                         appendDetails);
}

EWOCException EWOCException::CreateFromException(const std::exception* e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (!e)
        return EWOCException(MessageOnly{}, sourceTag);
    return CreateFromException(*e, sourceTag, appendDetails);
}

EWOCException EWOCException::CreateFromException(std::exception_ptr e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (!e)
        return EWOCException(MessageOnly{}, sourceTag);
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return CreateFromException(ex, sourceTag, appendDetails);
    } catch (...) {
    }
    return EWOCException(MakeWOCError(kErrorUnexpected, sourceTag, "Unknown exception"), appendDetails);
}

QString EWOCException::WideMessage() const
{
    return Utf8ToWide(m_message);
}

QString ExceptionClassName(const std::exception& e)
{
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

// ---------------------------------------------------------------------------------------------

void SetAppMessageWindow(QObject* window)
{
    SetNamedReceiver(kAppMessageWindowName, window);
}

QObject* GetAppMessageWindow()
{
    return GetNamedReceiver(kAppMessageWindowName);
}

int ShowAppMessageDlg(const TWOCError& error, const QByteArray& text, const std::vector<TAppMsgDlgBtn>& buttons)
{
    QObject* window = GetAppMessageWindow();
    if (!window)
        return 0;
    // Each request carries its own parameters, so that requests of several threads never
    // see each other's; the process-wide copy is kept for GetErrorMsgParams.
    const TErrorMsgParams params{buttons, text};
    {
        std::lock_guard guard(g_paramsLock);
        g_params = params;
    }
    return static_cast<int>(
        SendWOCMessage(window, kAppMessageDlgMessage, error.Code, reinterpret_cast<intptr_t>(&params)));
}

int ShowWOCError(const TWOCError& error)
{
    return ShowAppMessageDlg(error, GetWOCErrorText(error), {TAppMsgDlgBtn::bOK});
}

TErrorMsgParams GetErrorMsgParams()
{
    std::lock_guard guard(g_paramsLock);
    return g_params;
}

bool DispatchAppMessage(QEvent* event, IAppMessageReceiver& receiver)
{
    TWOCMessage* message = AsWOCMessage(event, kAppMessageDlgMessage);
    if (!message)
        return false;
    const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
    const TErrorMsgParams none;
    message->Result = receiver.ShowAppMessage(static_cast<int32_t>(message->WParam), params ? *params : none);
    return true;
}

// ---------------------------------------------------------------------------------------------

void DebugCall(uint8_t point, int32_t code, const QByteArray& sourceTag)
{
    const uint8_t configured = GetDebugRaisePoint();
    if (configured != 0 && configured == point)
        throw EWOCException::CreateCode(code, sourceTag, "DebugCall", QStringLiteral("DebugCall"), true);
}

void DebugCall(uint8_t point)
{
    for (const TDebugCallPoint& p : kDebugCallPoints)
        if (p.Point == point) {
            DebugCall(point, p.Code, p.SourceTag);
            return;
        }
}

} // namespace woc
