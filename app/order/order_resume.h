#pragma once
// The resume file of an online order ("resume.dat" in the order folder). While an order's
// pictures are uploaded, the protocol keeps a TWOCOrderResume that says how many files are sent
// and writes it after the upload starts and after every file; at the next start the application
// reads it back and offers to go on where the upload stopped.
//
//   <order_resume version="1.0">
//     <session id="..."/>
//     <files total_qnty="12" done_qnty="5" last_name=""/>
//     <order date="12.12.2026" total_price="23,5" item_qnty="4" payment_type="1" delivery_type="0"
//            shipping_fee="3,9"/>
//   </order_resume>
//
// Prices are written and read with the locale's (the system's) decimal separator, as the files this
// program always wrote; a reader accepts what the same system wrote. The file is stored
// scrambled (plain under DisableEncrypting). The session id in it continues the upload: the
// scrambling keeps it from a casual look, nothing more.
//
// Payment and delivery types travel as codes of their own (tables in order_resume.cpp). Every
// payment type the payment lists can name has a code, so a resumable upload never fails for the
// lack of one.

#include "app/order/order_records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace woc {

inline constexpr char kResumeFileName[] = "resume.dat";

// A resume file of another program version, or one whose version cannot be read.
class EIncompatibleResumeFile : public std::runtime_error {
public:
    EIncompatibleResumeFile() : std::runtime_error("order resume file not compatible.") {}
};

class TWOCOrderResume {
public:
    // All fields empty or 0.
    TWOCOrderResume() = default;
    // Reads Folder + "resume.dat" (folder with a trailing separator). Raises
    // EIncompatibleResumeFile for a wrong or missing version, the reader's error for a file that
    // is no XML, std::runtime_error for a missing "session", "files" or "order", unknown codes or
    // numbers that do not read.
    static TWOCOrderResume CreateFromFolder(const QString& folder);
    // Writes Folder + "resume.dat", replacing it. Raises std::runtime_error for a type without a
    // code, the writer's EWOCException otherwise.
    void Save() const;

    QString Folder; // the order folder with a trailing separator
    QByteArray SessionId;
    int32_t TotalQuantity = 0;
    int32_t DoneQuantity = 0;
    QString LastName; // stored as ANSI
    QByteArray Date;  // the order date in the system's short date format
    float TotalPrice = 0;
    int32_t ItemQuantity = 0;
    uint8_t PaymentType = 0;
    TDeliveryType DeliveryType = dtUndefined;
    float ShippingFee = 0;
    bool InUse = false; // the application resumes with this object
};

// The code tables of the file. The readers raise std::runtime_error ("unknown ResumePayment: ",
// "unknown ResumeDelivery: " and the code) for a code outside the table; the writers raise
// ("unknown PaymentType", "unknown DeliveryType") for a type without a code.
uint8_t PaymentTypeFromResumeCode(const QByteArray& code);
QByteArray PaymentTypeToResumeCode(uint8_t paymentType);
TDeliveryType DeliveryTypeFromResumeCode(const QByteArray& code);
QByteArray DeliveryTypeToResumeCode(TDeliveryType deliveryType);

} // namespace woc
