// lumen_docgen --out <folder> [--check]
//
// Writes the eighteen display documents into <folder> (resources/documents) and the artwork
// list (pictures.txt: "name width height" per picture the documents name). With --check it
// writes nothing and fails when a file in <folder> differs from what the tables give.
#include "DocModel.h"
#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const auto outIndex = args.indexOf ("--out");
    if (outIndex < 0 || outIndex + 1 >= args.size())
    {
        std::cerr << "usage: lumen_docgen --out <folder> [--check]\n";
        return 2;
    }
    const bool check = args.contains ("--check");
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[outIndex + 1]);
    if (! check && ! folder.createDirectory())
    {
        std::cerr << "lumen_docgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::StringArray names, texts;
    for (auto& d : docgen::allDocuments())
    {
        names.addArray (docgen::documentFileNames (d));
        texts.addArray (docgen::documentTexts (d));
    }
    juce::String artwork;
    for (auto& p : docgen::artworkList())
        artwork << p.name << " " << p.width << " " << p.height << "\n";
    names.add ("pictures.txt");
    texts.add (artwork);

    int failures = 0;
    for (int i = 0; i < names.size(); ++i)
    {
        auto file = folder.getChildFile (names[i]);
        const auto bytes = texts[i].toStdString();
        juce::MemoryBlock existing;
        const bool same = file.loadFileAsData (existing) && existing.getSize() == bytes.size()
                       && std::memcmp (existing.getData(), bytes.data(), bytes.size()) == 0;
        if (same)
            continue;
        if (check)
        {
            std::cerr << "lumen_docgen: " << file.getFullPathName() << " is out of date\n";
            ++failures;
        }
        else if (! file.replaceWithData (bytes.data(), bytes.size()))
        {
            std::cerr << "lumen_docgen: cannot write " << file.getFullPathName() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
