#pragma once
// Shared pieces of the WIPE order tests: a picture preparation that writes a small file per
// picture, as the render engine would, and the lab server a test suite orders from.

#include "foundation/net/ina.h"
#include "app/cart/cart.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_unit.h"
#include "tests/ordering/lab_server_process.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace woc::test {

// One lab server (over TLS) for a whole test suite, with the WIPE unit started around it.
class TWIPEServerTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TLabServerProcess>(true);
        if (s_server->Started())
            SetINATrustedCertificates(s_server->CertificatePem());
        InitializeWIPEUnit();
    }
    static void TearDownTestSuite()
    {
        FinalizeWIPEUnit();
        SetINATrustedCertificates({});
        s_server.reset();
    }

protected:
    static void Control(const QByteArray& path, const QByteArray& body = {}) { GetINA()->PostXML(s_server->Url(path), body); }
    static QByteArray Get(const QByteArray& path)
    {
        const std::unique_ptr<QBuffer> answer = GetINA()->DownloadToStream(s_server->Url(path), true);
        return answer ? answer->data() : QByteArray("(none)");
    }

    static inline std::unique_ptr<TLabServerProcess> s_server;
};

// The cart calculation and the payment rules are the shop model's; here the cart keeps the
// sequences the test gives it.
class TSequenceWIPE : public TWIPE {
public:
    void CalculateCart(TWOCOrder& order) override { order.Cart->SequenceCount = Sequences; }
    bool UsesShippingAddress(TWOCOrder) override { return false; }
    int32_t Sequences = 1;
};

// Writes a few bytes per picture, as the render engine would write the picture.
class TStubPreparer : public IPicturePreparer {
public:
    bool IsRenderedWhole(TAreaDef&) override { return false; }
    void RenderToJpegFile(TAreaDef&, const TRequest& request) override { Write(request.TargetFile); }
    void ExtractPictureTo(TAreaDef&, const TRequest& request, uint32_t) override { Write(request.TargetFile); }
    void Write(const QString& file)
    {
        Targets << file;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QByteArray(kSize, 'x')) != kSize)
            throw std::runtime_error("cannot write " + file.toStdString());
    }
    static constexpr int kSize = 321;
    QStringList Targets;
};

} // namespace woc::test
