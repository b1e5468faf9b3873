#!/usr/bin/env python3
"""pe_check.py - checks of the built zorvel2.dll, read back from the file.

  pe_check.py exports OBJDUMP DLL HEADER
      The export table (objdump -p) names exactly the functions that HEADER
      declares with ZR_API, 21 of them, undecorated (no leading '_', no
      '@N'), and the DLL calls itself zorvel2.dll.
  pe_check.py imports OBJDUMP FILE NEEDED...
      The DLL or program imports from every DLL named NEEDED and otherwise
      only from system DLLs: no mingw run-time DLL (libgcc, libstdc++,
      libwinpthread, libgfortran) is needed beside it.
  pe_check.py version DLL
      The version resource holds exactly file and product version 1.2.1.1,
      file description and internal name "zorvel2" and original file name
      "zorvel2.dll", and marks the file as a DLL.
"""
import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "odbc32.dll"}

VERSION = (1, 2, 1, 1)
STRINGS = {
    "FileDescription": "zorvel2",
    "FileVersion": "1.2.1.1",
    "InternalName": "zorvel2",
    "OriginalFilename": "zorvel2.dll",
    "ProductVersion": "1.2.1.1",
}
VFT_DLL = 2


def declared_entry_points(header):
    # Declarations read "ZR_API <type> ZR_CALL <name>(", possibly over lines.
    text = open(header, encoding="utf-8").read()
    return sorted(set(re.findall(
        r"ZR_API[^;(]*?ZR_CALL\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(", text)))


def objdump_private_headers(objdump, dll):
    return subprocess.run([objdump, "-p", dll], check=True, text=True,
                          capture_output=True).stdout


def check_exports(objdump, dll, header):
    dump = objdump_private_headers(objdump, dll)
    errors = []
    declared = declared_entry_points(header)
    if len(declared) != 21:
        errors.append("header declares %d entry points, not 21: %s"
                      % (len(declared), " ".join(declared)))

    name = re.search(r"^Name\s+\S+\s+(\S+)\s*$", dump, re.M)
    if not name or name.group(1) != "zorvel2.dll":
        errors.append("export directory names the DLL %r, not zorvel2.dll"
                      % (name.group(1) if name else None))

    # The name pointer table: lines "\t[   0] +base[   1]  0000 zr_close".
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) != 2:
        errors.append("no export name table in objdump -p output")
        exported = []
    else:
        exported = re.findall(r"^\s*\[\s*\d+\].*?\s(\S+)\s*$",
                              table[1].split("\n\n", 1)[0], re.M)
    decorated = [n for n in exported if n.startswith("_") or "@" in n]
    if decorated:
        errors.append("decorated export names: " + " ".join(decorated))
    if sorted(exported) != declared:
        extra = sorted(set(exported) - set(declared))
        missing = sorted(set(declared) - set(exported))
        errors.append("exports differ from the header: extra %s, missing %s"
                      % (extra, missing))
    if len(exported) != len(set(exported)):
        errors.append("an export name appears twice")
    return errors, "exports: the %d entry points of the header, undecorated" \
        % len(exported)


def check_imports(objdump, dll, *needed):
    dump = objdump_private_headers(objdump, dll)
    imported = sorted(set(re.findall(r"^\s*DLL Name:\s*(\S+)\s*$", dump,
                                     re.M)))
    errors = []
    if not imported:
        errors.append("no import table found")
    allowed = SYSTEM_DLLS | {n.lower() for n in needed}
    foreign = [n for n in imported if n.lower() not in allowed]
    if foreign:
        errors.append("imports from DLLs that are not system DLLs: "
                      + " ".join(foreign))
    for name in needed:
        if name.lower() not in {n.lower() for n in imported}:
            errors.append("%s does not import from %s" % (dll, name))
    return errors, "imports of %s: %s" % (dll.rsplit("/", 1)[-1],
                                          " ".join(imported))


def check_version(dll):
    import pefile  # Debian: python3-pefile

    pe = pefile.PE(dll, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    errors = []
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        return ["no version resource"], ""
    if len(fixed) != 1:
        errors.append("%d version resources, not one" % len(fixed))
    info = fixed[0]

    def quad(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    file_version = quad(info.FileVersionMS, info.FileVersionLS)
    product_version = quad(info.ProductVersionMS, info.ProductVersionLS)
    if file_version != VERSION:
        errors.append("FILEVERSION %s" % (file_version,))
    if product_version != VERSION:
        errors.append("PRODUCTVERSION %s" % (product_version,))
    if info.FileType != VFT_DLL:
        errors.append("FILETYPE %d, not VFT_DLL" % info.FileType)

    strings = {}
    tables = 0
    for file_info in pe.FileInfo[0]:
        if file_info.Key != b"StringFileInfo":
            continue
        for table in file_info.StringTable:
            tables += 1
            for key, value in table.entries.items():
                strings[key.decode("utf-8")] = value.decode("utf-8")
    if tables != 1:
        errors.append("%d string tables, not one" % tables)
    if strings != STRINGS:
        errors.append("version strings %r" % strings)
    return errors, "version resource: %s, %s" % (
        ".".join(map(str, file_version)),
        ", ".join("%s=%s" % item for item in sorted(strings.items())))


def main(argv):
    # Each command's count of arguments, and whether more may follow.
    commands = {"exports": (check_exports, 3, False),
                "imports": (check_imports, 3, True),
                "version": (check_version, 1, False)}
    count = len(argv) - 2
    if len(argv) < 2 or argv[1] not in commands \
            or count < commands[argv[1]][1] \
            or (count > commands[argv[1]][1] and not commands[argv[1]][2]):
        sys.stderr.write(__doc__)
        return 2
    errors, summary = commands[argv[1]][0](*argv[2:])
    for error in errors:
        print("FAIL: " + error)
    if not errors:
        print(summary)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
