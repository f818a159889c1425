// Side-by-side speed and ratio of our Deflate64 codec and zlib's Deflate.
//
// Generates a mixed corpus (text with a small vocabulary, structured binary
// records, random bytes, long runs, and blocks repeated 40-60 KiB later, which
// only a 64 KiB window can reach), then for levels 1, 6 and 9 compresses it
// with both codecs and decodes each result, printing sizes, MB/s and our time
// as a multiple of zlib's. Our decoder also reads zlib's output in Deflate mode,
// which compares the two decoders on the same stream.
//
// Usage: deflate64_bench [corpus-megabytes] [repeat-count]
#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakeCorpus(std::size_t size)
{
    std::mt19937_64 random(20240601);
    static char const* const kWords[] = { "the ", "archive ", "of ", "folder ", "and ", "compressed ", "data ",
                                          "window ", "to ", "a ", "is ", "file ", "stream ", "block ", "in ",
                                          "header ", "with ", "length ", "for ", "distance ", "\n", ", ", ". " };
    Bytes corpus;
    corpus.reserve(size + 70000);
    while (corpus.size() < size) {
        switch (random() % 5) {
        case 0: // text
            for (int i = 0; i < 4000; ++i) {
                std::string const word = kWords[random() % std::size(kWords)];
                corpus.insert(corpus.end(), word.begin(), word.end());
            }
            break;
        case 1: // records: a counter, a small field and a text tag
            for (std::uint32_t i = 0; i < 2000; ++i) {
                std::uint32_t const id = static_cast<std::uint32_t>(corpus.size() / 16) + i;
                for (int b = 0; b < 4; ++b)
                    corpus.push_back(static_cast<std::uint8_t>(id >> (8 * b)));
                corpus.push_back(static_cast<std::uint8_t>(random() % 4));
                char const tag[] = "REC";
                corpus.insert(corpus.end(), tag, tag + 3);
            }
            break;
        case 2: // incompressible
            for (int i = 0; i < 8000; ++i)
                corpus.push_back(static_cast<std::uint8_t>(random()));
            break;
        case 3: // a long run
            corpus.insert(corpus.end(), 20000 + random() % 80000, static_cast<std::uint8_t>(random()));
            break;
        case 4: // a block seen 40-60 KiB ago: out of Deflate's reach, inside Deflate64's
            if (corpus.size() > 70000) {
                std::size_t const distance = 40000 + random() % 20000;
                std::size_t const start = corpus.size() - distance;
                std::size_t const length = 6000;
                for (std::size_t i = 0; i < length; ++i)
                    corpus.push_back(corpus[start + i]);
            }
            break;
        }
    }
    corpus.resize(size);
    return corpus;
}

Bytes ZlibCompress(Bytes const& in, int level)
{
    z_stream stream {};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, in.size()));
    stream.next_in = const_cast<Bytes::value_type*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes ZlibDecompress(Bytes const& in, std::size_t size)
{
    z_stream stream {};
    inflateInit2(&stream, -15);
    Bytes out(size);
    stream.next_in = const_cast<Bytes::value_type*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Our decoder into a buffer of the known size, as zlib gets it above.
Bytes OurDecompress(Bytes const& in, std::size_t size, Deflate64::EVariant variant)
{
    CDeflate64Decoder decoder(variant);
    Bytes out(size);
    std::size_t used = 0, produced = 0;
    decoder.Decode(in.data(), in.size(), &used, out.data(), out.size(), &produced);
    out.resize(produced);
    return out;
}

double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Best processor time of repeat runs, in seconds. Processor time rather than
// wall time keeps the figures steady on a machine shared with other work.
double Time(int repeat, std::function<void()> const& work)
{
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        double const start = ThreadSeconds();
        work();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

}

int main(int argc, char** argv)
{
    std::size_t const megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    int const repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    Bytes const corpus = MakeCorpus(megabytes << 20);
    double const mb = static_cast<double>(corpus.size()) / 1e6;
    std::printf("corpus: %zu bytes (text, records, random, runs, repeats at 40-60 KiB)\n\n", corpus.size());
    std::printf("level  codec      size        ratio   compress MB/s  decompress MB/s\n");

    bool ok = true;
    for (int level : { 1, 6, 9 }) {
        Bytes zlibOut, ourOut, back;
        double const zlibCompress = Time(repeat, [&] { zlibOut = ZlibCompress(corpus, level); });
        double const zlibDecompress = Time(repeat, [&] { back = ZlibDecompress(zlibOut, corpus.size()); });
        ok = ok && back == corpus;
        double const ourDeflateDecompress = Time(repeat, [&] {
            back = OurDecompress(zlibOut, corpus.size(), Deflate64::EVariant::Deflate);
        });
        ok = ok && back == corpus;
        double const ourCompress = Time(repeat, [&] { CDeflate64Encoder::EncodeAll(corpus, ourOut, level); });
        double const ourDecompress = Time(repeat, [&] {
            back = OurDecompress(ourOut, corpus.size(), Deflate64::EVariant::Deflate64);
        });
        ok = ok && back == corpus;

        auto row = [&](char const* name, std::size_t size, double compress, double decompress) {
            std::printf("%5d  %-9s %10zu  %6.2f%%  %13.1f  %15.1f\n", level, name, size,
                        100.0 * static_cast<double>(size) / static_cast<double>(corpus.size()),
                        compress > 0 ? mb / compress : 0.0, mb / decompress);
        };
        row("zlib", zlibOut.size(), zlibCompress, zlibDecompress);
        row("deflate64", ourOut.size(), ourCompress, ourDecompress);
        std::printf("       ours/zlib: size %.3f, compress time %.2fx, decompress time %.2fx;"
                    " our decoder on zlib's stream %.2fx zlib's time\n\n",
                    static_cast<double>(ourOut.size()) / static_cast<double>(zlibOut.size()),
                    ourCompress / zlibCompress, ourDecompress / zlibDecompress, ourDeflateDecompress / zlibDecompress);
    }
    if (!ok) {
        std::printf("ROUND TRIP FAILED\n");
        return 1;
    }
    return 0;
}
