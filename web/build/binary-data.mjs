// Writes BinaryData.h and BinaryData.cpp for the files named on the command
// line, with the names and lookup JUCE's resource generator gives them, so
// the engine and the factory presets compile unchanged.
import { readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";

const [outputFolder, ...files] = process.argv.slice(2);
const resources = files.map((file) => ({
    name: basename(file).replace(/[^A-Za-z0-9_]/g, "_"),
    bytes: readFileSync(file),
}));

const header = [
    "#pragma once",
    "namespace BinaryData",
    "{",
    ...resources.flatMap(({ name, bytes }) => [
        `    extern const char* ${name};`,
        `    const int ${name}Size = ${bytes.length};`,
    ]),
    "    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);",
    "}",
    "",
].join("\n");

const source = [
    "#include \"BinaryData.h\"",
    "#include <cstring>",
    "namespace BinaryData",
    "{",
    ...resources.flatMap(({ name, bytes }) => [
        `    static const unsigned char ${name}Bytes[] = { ${Array.from(bytes).join(",")} };`,
        `    const char* ${name} = (const char*) ${name}Bytes;`,
    ]),
    "    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)",
    "    {",
    ...resources.map(({ name }) =>
        `        if (resourceNameUTF8 != nullptr && std::strcmp (resourceNameUTF8, "${name}") == 0) { dataSizeInBytes = ${name}Size; return ${name}; }`),
    "        dataSizeInBytes = 0;",
    "        return nullptr;",
    "    }",
    "}",
    "",
].join("\n");

writeFileSync(join(outputFolder, "BinaryData.h"), header);
writeFileSync(join(outputFolder, "BinaryData.cpp"), source);
