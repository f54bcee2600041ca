#pragma once
// The documents of the Merlo lab's login service: the "login_request" the program sends and the
// answers it reads. Every answer carries an "error" element (code 0 on success); a login answer
// also names the shop session and the address of the shop's cart page, which may hold the
// placeholders "%SessionID%" and "%OrderID%".
//
//   <login_request protocol_version="1" client_id="quelmo QRW<file version>" operator_id="7">
//     <user name="..." password="..."/>
//     <locale country="DE" language="de"/>
//   </login_request>
//
//   <login_response>
//     <error code="0" message=""/>
//     <cartinfo url="https://shop.example/cart?sid=%SessionID%&amp;order=%OrderID%"/>
//     <session id="..."/>
//   </login_response>
//
// Plain objects; any thread.

#include "foundation/xml/xml_doc.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace woc {

struct TMerloUser {
    QByteArray Password;
    QByteArray Name;
};

struct TMerloLocale {
    QByteArray Country;
    QByteArray Language;
};

struct TMerloSession {
    QByteArray ID;
};

struct TMerloCartInfo {
    QByteArray URL;
};

struct TMerloError {
    int32_t Code = 0;
    QByteArray Message;
};

// A request document (UTF-8) whose root element has the name given; Build writes its content.
class TMerloRequest : public TXMLDoc {
public:
    explicit TMerloRequest(const QByteArray& rootName);
    virtual void Build() = 0;

    TXMLNode Root;
};

class TMerloLoginRequest : public TMerloRequest {
public:
    TMerloLoginRequest();
    // The attributes protocol_version "1", client_id and operator_id (left out for 0); the
    // children "user" and "locale" with their non-empty attributes.
    void Build() override;

    TMerloLocale Locale;
    TMerloUser User;
    int32_t OperatorID = 0;
};

// An answer. Raises EWOCException code 1 "TMerloResponse.Create" for an empty answer or one
// without "error" element, code 118 "THR.C" for text that is no XML.
class TMerloResponse : public TXMLDoc {
public:
    explicit TMerloResponse(const QByteArray& answer);

    TMerloError Error;

protected:
    TXMLNode Root;
};

class TMerloLoginResponse : public TMerloResponse {
public:
    using TMerloResponse::TMerloResponse;
    // Reads "cartinfo" and "session"; either missing raises EWOCException code 1 tagged
    // "TMerloLoginResponse.Parse".
    void Parse();

    TMerloCartInfo CartInfo;
    TMerloSession Session;
};

} // namespace woc
