// Reading and pruning a generated catalogue of 5,000 products (50 groups of 10 products with
// 10 items each), with an article for every second item. One line per measure.
//
//   bench_catalogue_read [rounds, default 5]

#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "foundation/xml/xml_doc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace woc;

// Builds the catalogue text and the article list once, outside the clock, then times each round on
// a freshly parsed catalogue, since pruning works on the catalogue in place. The same articles
// serve every round, and the results are means over the rounds, not best times.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0, which becomes 1, so the divisions at the end stay valid.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QByteArray text = "<productsdef version=\"1.0\">";
    TXchgList articles;
    for (int g = 0; g < 50; ++g) {
        const QByteArray group = "G" + QByteArray::number(g);
        text += "<group id=\"" + group + "\" keywords=\"a, b\" fill_in_support=\"true\"><subgroup defchild=\"P0\"/>";
        for (int p = 0; p < 10; ++p) {
            const QByteArray product = "P" + QByteArray::number(p);
            text += "<product id=\"" + product + "\" maxproducts=\"100\"><subgroup defchild=\"I0\"/>";
            for (int i = 0; i < 10; ++i) {
                const QByteArray item = "I" + QByteArray::number(i);
                text += "<item id=\"" + item + "\" dispname=\"Item " + item + "\"/>";
                // Even items only: 5 per product, so 50 * 10 * 5 = 2500 articles, the count fixed
                // in the last output line.
                if (i % 2 == 0) {
                    auto article = std::make_unique<TXchg>();
                    // The ids joined by dots from the group down, such as G3.P7.I4.
                    article->Id = group + '.' + product + '.' + item;
                    articles.push_back(std::move(article));
                }
            }
            text += "</product>";
        }
        text += "</group>";
    }
    text += "</productsdef>";

    double readMs = 0;
    double pruneMs = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        // XML parsing counts towards the read time.
        auto document = TXMLDocument::Parse(text);
        auto catalogue = ReadProductsDocument(*document, QStringLiteral("Products.dat"));
        readMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        AttachXchgData(*catalogue, articles);
        // Read before the round's catalogue and document are destroyed, so freeing them is not
        // timed.
        pruneMs += double(timer.nsecsElapsed()) / 1e6;
    }
    std::printf("catalogue read (5000 products): %.2f ms\n", readMs / rounds);
    std::printf("articles attached and pruned (2500 articles): %.2f ms\n", pruneMs / rounds);
    return 0;
}
