// Writes the generated part of the seed corpora: small carriers of every format with and without
// a hidden stream, containers, payloads, archives, password lists, hives, key texts and PKEx
// payloads. The fixtures of tests/data are copied in by scripts/fuzz.sh --seed.
//
//   fuzz_seed_maker <corpus folder>

#include "engine/CCryptedCarrier.h"
#include "engine/Payload.h"
#include "fuzz/FuzzSupport.h"
#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexCarrier.h"
#include "keyagree/PkexGroup.h"
#include "passwords/CPasswordList.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/support/CarrierMaker.h"
#include "values/CArchiveWriter.h"
#include "values/CValueNode.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace devadire;
using fuzz::Bytes;

// Set from the command line before any seed is written; every seed goes below it, in one subfolder
// per fuzz target.
std::string g_corpus;

Bytes toBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Creates the target's folder on demand and overwrites a seed of the same name. A failed open or
// write aborts through Fail, so a half-made corpus is never reported as done.
void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(g_corpus + "/" + target);
    std::ofstream out(g_corpus + "/" + target + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fuzz::Fail("cannot write a seed");
}

// Puts the mode byte that several targets read first in front of the bytes: prefixed(2, {7, 9})
// gives {2, 7, 9}.
Bytes prefixed(uint8_t first, const Bytes& bytes)
{
    Bytes result{first};
    result.insert(result.end(), bytes.begin(), bytes.end());
    return result;
}

// One value from each setter, under distinct tags, plus one child node, so the archive and payload
// seeds reach every value kind and nested nodes.
CValueNode sampleTree()
{
    CValueNode tree;
    tree.SetText(1, "ID");
    tree.SetByte(10, 0);
    tree.SetLong(20, -5);
    tree.SetDword(21, 0xDEADBEEF);
    tree.SetShort(22, 7);
    tree.SetDouble(23, 2.5);
    tree.SetDate(24, CValueDate(2024, 2, 29, 12, 30, 0));
    tree.SetVector(25, CVector3(1, 2, 3));
    CValueNode child;
    child.SetText(101, "child");
    tree.AddChild(child);
    return tree;
}

// A payload with the tree and two files, one of them in a folder.
Bytes samplePayload()
{
    // The payload writer takes files from a folder, so two small files are laid out in scratch,
    // one of them in a subfolder.
    const std::string work = fuzz::ScratchFolder() + "/work";
    std::filesystem::create_directories(work + "/folder");
    std::ofstream(work + "/a.txt") << "some text that compresses well well well well well";
    std::ofstream(work + "/folder/b.bin") << std::string("\x00\x01\x02\x03\xFF", 5);
    fuzz::MemorySink sink;
    // Written into memory, so the same bytes can serve both as a payload seed and as a stream
    // hidden in the container seeds.
    if (WritePayload(sink, sampleTree(), work).status != PayloadStatus::Ok)
        fuzz::Fail("cannot write the sample payload");
    // Removed so that later seeds never pick these files up.
    std::filesystem::remove_all(work);
    return sink.stored;
}

// Hides `stream` with `password` (and a stream header) in a copy of `carrier`.
Bytes hidden(const std::string& name, const Bytes& carrier, const Bytes& stream, const std::string& password)
{
    // The carrier engine works on files, so the carrier is copied into scratch, changed in place,
    // read back and deleted.
    const std::string path = fuzz::WriteScratchFile(name, carrier.data(), carrier.size());
    CCryptedCarrier writer;
    // Write is only tried when Open succeeded. Close still runs either way, and a failure of
    // either one aborts.
    bool written
        = writer.Open(path, OpenMode::Write, fuzz::AnswerYes(), password, static_cast<int64_t>(stream.size()), true)
        && writer.Write(stream.data(), stream.size());
    if (!writer.Close() || !written)
        fuzz::Fail("cannot hide a stream in a seed carrier");
    Bytes result = fuzz::ReadWholeFile(path);
    std::filesystem::remove(path);
    return result;
}

void carrierSeeds(const Bytes& payload)
{
    // Six bytes hidden in the carrying seeds: small enough to fit even the smallest carrier made
    // here.
    const Bytes small = {'h', 'i', 'd', 'd', 'e', 'n'};
    const Bytes bitmap24 = toBytes(test::makeBitmap(24, 16, 16));
    const Bytes wav8 = toBytes(test::makeWav(8, 1, 2000));
    const Bytes wav16 = toBytes(test::makeWav(16, 2, 4000));
    const Bytes voc = toBytes(test::makeVoc(2000));
    const Bytes text = toBytes(test::makeText(120, "\n"));
    const Bytes textCrLf = toBytes(test::makeText(60, "\r\n"));

    seed("bitmap", "plain_24bit.bmp", bitmap24);
    seed("bitmap", "plain_8bit.bmp", toBytes(test::makeBitmap(8, 9, 5)));
    seed("bitmap", "plain_4bit.bmp", toBytes(test::makeBitmap(4, 7, 3)));
    // The same 24-bit bitmap as the plain seed, so the fuzzer starts from both a bare carrier and
    // one that carries a stream.
    seed("bitmap", "hidden_24bit.bmp", hidden("c.bmp", bitmap24, small, "fuzz"));
    seed("wav", "plain_8bit.wav", wav8);
    seed("wav", "hidden_16bit.wav", hidden("c.wav", wav16, small, "fuzz"));
    seed("voc", "plain.voc", voc);
    seed("voc", "hidden.voc", hidden("c.voc", voc, small, "fuzz"));
    seed("text_carrier", "plain_lf.txt", text);
    seed("text_carrier", "plain_crlf.txt", textCrLf);
    seed("text_carrier", "hidden.txt", hidden("c.txt", text, small, "fuzz"));

    // An empty carrier: the container consists only of the hidden payload stream. It is also
    // reused as the classifier's container seed.
    const Bytes container = hidden("c.vef", {}, payload, "fuzz");
    seed("container", "payload.vef", container);
    // A zero-length stream, so that the empty-stream case is in the corpus from the start.
    seed("container", "empty_stream.vef", hidden("e.vef", {}, {}, "fuzz"));

    // The classifier's first byte: name index in the low three bits, 0x80 to measure only.
    seed("carrier_classify", "voc", prefixed(0, hidden("c.voc", voc, small, "fuzz")));
    // Name index 1 with the measure bit clear; 0x81 below sets the measure bit (0x80) with the
    // same index 1.
    seed("carrier_classify", "wav", prefixed(1, hidden("c.wav", wav8, small, "fuzz")));
    seed("carrier_classify", "bmp", prefixed(2, hidden("c.bmp", bitmap24, small, "fuzz")));
    // 0x83 is 0x80 | 3: name index 3, measuring only, on a bare 8-bit bitmap.
    seed("carrier_classify", "dib_8bit", prefixed(0x83, toBytes(test::makeBitmap(8, 9, 5))));
    seed("carrier_classify", "txt", prefixed(4, hidden("c.txt", text, small, "fuzz")));
    seed("carrier_classify", "vef", prefixed(5, container));
    seed("carrier_classify", "wav_measure", prefixed(0x81, wav16));
}

void recordSeeds(const Bytes& payload)
{
    seed("payload", "tree_and_files", payload);
    // Four zero bytes as a whole payload.
    Bytes endOnly(4, 0);
    seed("payload", "end_only", endOnly);

    CArchiveWriter archive;
    sampleTree().Store(archive);
    seed("value_archive", "tree", archive.Bytes());

    CPasswordList list;
    CPasswordEntry entry;
    entry.SetType(0);
    entry.SetText(101, "mail");
    entry.SetText(200, "secret");
    entry.SetDate(60, CValueDate(2030, 1, 1));
    list.AddEntry(entry);
    CPasswordEntry pair;
    // A key pair from two 256-byte buffers of repeated bytes, so the list seed holds one ordinary
    // entry and one key-pair entry.
    pair.CreatePKExKeyPair("pair", "info", Bytes(256, 7), Bytes(256, 9));
    list.AddEntry(pair);
    fuzz::MemorySink sink;
    if (!list.WriteList(sink))
        fuzz::Fail("cannot store the sample list");
    seed("password_list", "two_entries", sink.stored);
    // The card seed is the list followed by four zero bytes.
    Bytes card = sink.stored;
    card.insert(card.end(), 4, 0);
    seed("password_card", "two_entries", card);

    // A hive in the store's text form, with two sections and %XX escapes in a name and a value.
    // This gives the registry fuzzer a hive that parses and exercises the unescaping it checks.
    seed("registry_store", "settings",
         toBytes("DEVADIRE-REGISTRY 1\n# settings\n[Software\\DIVOVA\\Devadire II\\Settings]\n"
                 "s ExeDir=/opt/devadire/\ni KeepTimeStamp=1\ns Escaped%25=a%0Ab%3D\n[Other]\n"));

    // Each seed starts with one byte written as the radix minus 2 (16-2, 10-2, 36-2), followed by
    // digits of that radix. The decimal seed leads with spaces, and the base-36 seed uses only its
    // top digit.
    seed("key_block", "hex", toBytes(std::string(1, char(16 - 2)) + "1F2E3D4C5B6A79880FFEDCBA98765432"));
    seed("key_block", "decimal", toBytes(std::string(1, char(10 - 2)) + "  123456789012345678901234567890"));
    seed("key_block", "base36", toBytes(std::string(1, char(36 - 2)) + "ZZZZZZZZZZZZZZZZZZZZ"));
}

void pkexSeeds()
{
    platform::ScriptedUserInterface ui;
    // The public key is computed from a fixed private key text and then turned into a key block in
    // PKEX_KEY_RADIX, the form the PKEx payload holds.
    auto publicKey = ComputePublicKey("123456789ABCDEF123456789ABCDEF", ui);
    KeyBlock block;
    if (publicKey.isError() || TextToKeyBlock(publicKey.value().str(), PKEX_KEY_RADIX, block).isError())
        fuzz::Fail("cannot make a public key for the PKEx seeds");
    const Bytes key(block.data(), block.data() + block.size());
    // First byte: 1 with a check byte, 2 the payload itself, (name index << 2) for a carrier.
    seed("pkex_payload", "start_payload", prefixed(2, key));
    // 3 sets both bits that the PKEx fuzzer reads (bit 0: check byte, bit 1: raw payload), so the
    // check byte 0x5C comes before the key.
    seed("pkex_payload", "answer_payload", prefixed(3, prefixed(0x5C, key)));

    const Bytes wav = toBytes(test::makeWav(16, 1, 24000));
    const std::string path = fuzz::WriteScratchFile("start.wav", wav.data(), wav.size());
    CCryptedCarrier carrier;
    // A start payload carries no check byte, so only the key block is written, and only if the
    // carrier opened.
    bool written = OpenPkexCarrier(carrier, path, OpenMode::Write, PKEX_START_PAYLOAD_SIZE, false, fuzz::AnswerYes())
        && carrier.Write(key.data(), key.size());
    if (!carrier.Close() || !written)
        fuzz::Fail("cannot hide the PKEx seed");
    // Mode byte 0: a received carrier with name index (0 >> 2) % 4 = 0, which the PKEx fuzzer
    // saves as received.wav.
    seed("pkex_payload", "start_carrier.wav", prefixed(0, fuzz::ReadWholeFile(path)));
}

} // namespace

// Exits with 2 on a wrong argument count; otherwise any failure aborts through Fail.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_maker <corpus folder>\n");
        return 2;
    }
    g_corpus = argv[1];
    // Made first because both the carrier seeds and the record seeds embed it; making it also
    // creates the scratch folder.
    const Bytes payload = samplePayload();
    carrierSeeds(payload);
    recordSeeds(payload);
    pkexSeeds();
    return 0;
}
