#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/TARGET/.

The seeds are small, hand-made inputs that reach each reader's branches early: valid files in
UTF-8 and UTF-16LE, damaged files, lists, table lines, HTML heads with odd titles and names
with every class of hostile byte. Run it after changing a seed; the output is kept in the repo.
Inputs that once broke an invariant live in fuzz/corpus/TARGET/ as regress-* files and are kept
by hand, not written here.
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))


def utf16(text):
    """UTF-16LE bytes of text with the byte-order mark."""
    return b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")


def write(target, name, data):
    folder = os.path.join(ROOT, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


CONFIG = ("[CONFIG]\r\nLANGFILE=deutsch.lang\r\nAUTOUPDATE=1\r\nMRUSFOLDER=/srv/data/\r\n"
          "[MRU]\r\nFILE01=/home/user/web.zelk\r\nFILE02=  /home/user/two words.zelk  \r\n")

# A project file as the program writes a new one.
PROJECT = (
    "// Ovantu Tesvora\r\n"
    "[OUTPUT]\r\nTITLE=index\r\nEXT=.html\r\nFOLDER=/srv/out/\r\n"
    "[SOURCE]\r\nFOLDER=/srv/files/\r\nSUBFOLDER=Y\r\n"
    "INCLUDES=<INC><NUM>2</NUM><ID0>.htm</ID0><ID1>.pdf</ID1></INC>\r\n"
    "EXCLUDES=<EXC><NUM>2</NUM><ID0>.bak</ID0><ID1>/backup/</ID1></EXC>\r\n"
    "SYSTEM=N\r\nEMPTYFOLDER=N\r\n"
    "[TABLE]\r\nMODE=0\r\nWIDTH=100%\r\nALIGN=L\r\nWSIZE=20%\r\nWFILE=60%\r\nWDATE=20%\r\n"
    "WCUSTOM=\r\nSUMMARY=Y\r\nHEADER=Y\r\nCOLORDER=SFDC\r\n"
    "[LINK]\r\nFILES=Y\r\nPREFIX=./\r\nHOME=N\r\nHOMEURL=http://www.example.com/\r\nTOP=N\r\n"
    "UP=Y\r\nSPACES=Y\r\nFILENAMES=O\r\nLINKS=O\r\n"
    "[MISC]\r\nDATEFORMAT=1\r\nCREATEDATE=Y\r\nSIZEUNIT=KB\r\nSIZETS=C\r\nHTMLLANG=en\r\n"
    "FOLDERSIZE=Y\r\nHL1=<meta name=\"robots\" content=\"noindex\">\r\nHL2=\r\nHL3=\r\n"
    "[TEXT]\r\nMAINTITLE=My Index\r\nFOLDERTITLE=Index of:\r\nFOLDERSEP=[SPACE]>[SPACE]\r\n"
    "ROOT=Up to the top level directory\r\nHOME=Back to homepage\r\n"
    "UP=Up to the higher level directory\r\nCOLSIZE=Size:\r\nCOLFILE=File:\r\nCOLDATE=Date:\r\n"
    "COLDESC=Description:\r\nTOTAL=Total:\r\nIN=in:\r\nFILE=File(s)\r\n"
    "[CSS]\r\nFONTFAM='Segoe UI','Helvetica Neue',Arial,sans-serif\r\nFONTSIZE=0.875em\r\n"
    "EXTERN=N\r\nGRIDNTH=#FDFDFD\r\nLINES=Y\r\nFSCOLOR=darkgray\r\nFLCOLOR=steelblue\r\n"
    "LINKCOLOR=steelblue\r\nHOVERCOLOR=orange\r\nTEXTCOLOR=black\r\nBACKCOLOR=white\r\n"
    "LINECOLOR=#EEE\r\nH1COLOR=black\r\nH2COLOR=black\r\nH3COLOR=gray\r\nH1SIZE=200%\r\n"
    "H2SIZE=150%\r\nH3SIZE=100%\r\n"
    "[SORT]\r\nFILES=NA\r\nFOLDERS=DD\r\n"
    "[CCUSTOM]\r\nTITLE=Y\r\nTYPE=N\r\n")


def ini_seeds():
    write("ini", "config-utf8", CONFIG)
    write("ini", "config-utf8-bom", b"\xef\xbb\xbf" + CONFIG.encode())
    write("ini", "config-utf16", utf16(CONFIG))
    write("ini", "comments-blank-lines",
          "; first comment\n\n[A]\n; k=commented\nk = spaced value \n\n[B]\nx=1\n")
    write("ini", "duplicates", "[S]\nk=first\nK=second\n[s]\nk=third\n[S]\nnew=4\n")
    write("ini", "quotes", "[S]\na=\"quoted\"\nb='single'\nc=\"\"\nd=\"half\ne=' padded '\n")
    write("ini", "odd-line-ends", "[S]\rk=v\r\n\n\rm=n\n\r[T]\r\nx=y")
    write("ini", "odd-sections", "[unclosed\nk=v\n[ spaced ]\n=no key\n[]\nz=empty section\n"
          "[a]b]\nk=v\nno equals sign\n")
    write("ini", "invalid-utf8", b"[S]\nk=\xff\xfe\xc3\nn\xe9=\xed\xa0\x80\n[\xc0\xaf]\nx=\x80\n")
    write("ini", "utf16-lone-surrogates",
          b"\xff\xfe" + "[S]\r\nk=".encode("utf-16-le") + b"\x00\xd8\x41\x00" +
          "\r\nm=".encode("utf-16-le") + b"\x00\xdc" + b"\x0d")
    write("ini", "no-final-line-end", "[S]\nk=v")
    write("ini", "empty", b"")
    write("ini", "bom-only", b"\xff\xfe")


def project_seeds():
    write("project", "new-utf16", utf16(PROJECT))
    write("project", "new-utf8", PROJECT)
    write("project", "new-utf8-bom", b"\xef\xbb\xbf" + PROJECT.encode())
    write("project", "damaged-lists",
          "[SOURCE]\nINCLUDES=<inc><NUM>999999999</NUM><ID3>late</ID3><id0> x </id0></inc>\n"
          "EXCLUDES=<EXC><NUM>3</NUM><ID0></ID0><ID1>a</ID1></EXC>\n")
    write("project", "list-tags-in-entries",
          "[SOURCE]\nINCLUDES=<INC><NUM>2</NUM><ID0>a</ID1></ID0><ID1><ID0>b</ID1></INC>\n")
    write("project", "modes", "[TABLE]\nMODE=-1\n[TABLE]\nMODE=99\n")
    write("project", "mode-text", "[table]\nmode= +7x\nwsize=\nwdate=0\n")
    write("project", "quoted-values",
          "[TEXT]\nMAINTITLE=\"\"Docs\"\"\nROOT=' up '\n[CSS]\nFONTFAM='Segoe UI','Arial'\n")
    write("project", "utf16-truncated", utf16(PROJECT)[:301])
    write("project", "keys-before-sections", "TITLE=x\n[OUTPUT]\n TITLE = spaced \n[OUTPUT]\nEXT=.htm\n")
    write("project", "invalid-utf8", b"[OUTPUT]\nTITLE=\xff\xc3(\nEXT=.\xe2\x82\n")


def taglist_seed(name, value, entries=(), choice=0):
    """An input in the target's layout: entries (each ended by a backslash pair), the value,
    then the entry count, a number and the tag choice that the target reads from the end."""
    body = b""
    for e in entries:
        body += e.replace(b"\\", b"\\\\") + b"\\x"
    body += value
    write("taglist", name, body + bytes([len(entries)]) + struct.pack(">i", 1234) +
          bytes([choice]))


def taglist_seeds():
    taglist_seed("two-excludes", b"<EXC><NUM>2</NUM><ID0>.bak</ID0><ID1>/backup/</ID1></EXC>",
                 choice=1)
    taglist_seed("empty-list", b"<INC><NUM>0</NUM></INC>")
    taglist_seed("lower-case-tags", b"<inc><NUM>2</NUM><id1>b</id1><ID0> a </ID0></inc>")
    taglist_seed("huge-count", b"<INC><NUM>2147483647</NUM><ID0>x</ID0></INC>")
    taglist_seed("negative-count", b"<INC><NUM>-5</NUM><ID0>x</ID0></INC>")
    taglist_seed("missing-close", b"<INC><NUM>1</NUM><ID0>x</ID0>")
    taglist_seed("encode-list", b"<INC><NUM>1</NUM><ID0>.htm</ID0></INC>",
                 entries=[b".htm", b"/backup/", b"a<b", b"\xc3\xa9"])
    taglist_seed("other-tag", b"<X><NUM>1</NUM></X>", choice=200)


LANGUAGE = ("// Ovantu Tesvora language table\n"
            "0000=untitled.zelk\n0001=\n0005=Start\n0010=New Project\n"
            "0030=https://www.ovantu.example/zelkgen/\n"
            "0040=Line one\\nLine two with \\\"quotes\\\" and a \\\\ backslash\n"
            "0041=Visit http://www.elsewhere.example now\n"
            "0042=first\n0042=second\n"
            "1999=last number\n2000=out of range\n-001=negative\n+012=plus sign\n"
            "12=short\n0043==starts with equals\n0044=\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\n"
            "0045=www.zelkgen.example and www.bad.example\n"
            "0046=unterminated")


def language_seeds():
    write("language", "table-utf8", LANGUAGE)
    write("language", "resource-utf16",
          utf16("<OVANTU>\r\n" + LANGUAGE.replace("\n", "\r\n") + "\r\n</OVANTU>\r\n"))
    write("language", "resource-utf16-bom-in-text", utf16("\ufeff0001=a\r\n0002=b\r\n"))
    write("language", "escapes-only", "0001=\\\\n\n0002=\\\\\\\"\n0003=\\n\n")
    write("language", "invalid-utf8", b"0001=\xff\n0002=\xc3\n00\xc3\xa4=x\n")
    write("language", "crlf", "0001=a\r\n0002=http://www.google.com\r\n")


def html_seed(name, body, ext=0, filler=0, repeat=0):
    """An input in the target's layout: extension, filler, repeat count, then the file."""
    if isinstance(body, str):
        body = body.encode("utf-8", "surrogateescape")
    write("html_title", name, bytes([ext, filler]) + struct.pack("<H", repeat) + body)


def html_title_seeds():
    head = "<html><head><title>{}</title></head><body>x</body></html>"
    html_seed("plain", head.format("Annual report 2024"))
    html_seed("markup-chars", "<TITLE>A & B \"quoted\" > c 'x'</TITLE>", ext=1)
    html_seed("mixed-case-tag", "<Title>Mixed</Title><title>lower wins</title>", ext=3)
    html_seed("unclosed", "<title>never closed", ext=4)
    html_seed("line-ends", "<title>one\r\ntwo\rthree\nfour</title>", ext=5)
    html_seed("utf8-bom", b"\xef\xbb\xbf<title>\xc3\xa9t\xc3\xa9</title>")
    html_seed("utf16", utf16("<title>Wide \U0001F600 title</title>"))
    html_seed("utf16-lone-surrogate",
              b"\xff\xfe" + "<title>".encode("utf-16-le") + b"\x3d\xd8" + b"<\x00")
    html_seed("invalid-utf8", b"<title>\xff\xc0\xaf\xe2\x82</title>")
    html_seed("not-html", head.format("ignored"), ext=6)
    html_seed("within-limit", "\n<title>just in</title>", filler=0 | 0x80, repeat=59990)
    html_seed("after-limit", "\n<title>too far</title>", filler=0 | 0x80, repeat=60001)
    html_seed("across-chunk-2byte", "<title>\xc3\xa9\xc3\xa9</title>", filler=4 | 0x80,
              repeat=8190)
    html_seed("across-chunk-cr", "<title>a</title>", filler=2 | 0x80, repeat=16383)
    html_seed("across-chunk-utf16", utf16("\U0001F600<title>\U0001F600</title>"),
              filler=0 | 0x80, repeat=8191)
    html_seed("long-line-4byte", "<title>emoji</title>", filler=6 | 0x80, repeat=20000)


def names_seed(name, text, flags=0, separator=b"", split=0):
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    write("names", name, bytes([flags, len(separator), split]) + separator + text)


def names_seeds():
    names_seed("markup", "<script>alert(\"x\")</script>&amp;.html")
    names_seed("quotes-and-ticks", "it's `a` \"name\".txt", flags=1)
    names_seed("percent-hash-query", "100% #1 ?.pdf", flags=2 | 16)
    names_seed("controls", bytes(range(1, 32)) + b"\x7f\x00end")
    names_seed("invalid-utf8", b"\xff\xfe\xc0\xaf\x80\xe2\x82\xed\xa0\x80\xf4\x90\x80\x80x")
    names_seed("valid-multibyte", "caf\u00e9 \u20ac \U0001F600 \u00c4rger.doc", flags=4)
    names_seed("paths", "dir one/sub\\two//three/ file .txt", flags=8 | 16,
               separator=b" > ", split=5)
    names_seed("separator-markup", "a/b/c", separator=b"<b>\"&", split=2)
    names_seed("separator-invalid", "x/y", separator=b"\xff\xc3", split=1)
    names_seed("space-token", "/a b/", flags=16, separator=b"[SPACE]")
    names_seed("scheme", "http://host/a b", flags=16)
    names_seed("entities", "&lt;&gt;&quot;&#39;&", flags=2)


def name_order_seed(name, names):
    """Names ended by a backslash pair, as the target splits them; the last takes the rest."""
    data = b""
    for n in names[:-1]:
        data += n.encode("utf-8", "surrogateescape").replace(b"\\", b"\\\\") + b"\\;"
    write("name_order", name, data + names[-1].encode("utf-8", "surrogateescape"))


def name_order_seeds():
    name_order_seed("numbers", ["file10.txt", "file9.txt", "File09.txt", "file009", "file1"])
    name_order_seed("slashes", ["a/b", "a b", "a-b", "a/", "a", "A/B/c"])
    name_order_seed("digits-and-signs", ["0", "00", "", "0a", "a", "/", ":", "9", "10"])
    name_order_seed("utf8", ["\u00e9t\u00e9", "ete", "\u20ac5", "\U0001F600", "Z", "z"])
    name_order_seed("long-runs", ["x" + "9" * 40, "x" + "1" + "0" * 40, "x00" + "9" * 40])


def version_seeds():
    write("version", "valid", "<V>4</V><M>2</M><B>0</B><R>11</R><Y>2026</Y>")
    write("version", "lower-case-any-order",
          "<y>2027</y>\r\n<r>1</r>\r\n<b>7</b>\r\n<m>0</m>\r\n<v>5</v>\r\n")
    write("version", "inside-html",
          "<html><body><p>Latest: <V> +4 </V>.<M>01x</M>.<B>-0</B> (<R>3</R>/<Y>2025</Y>)</p>"
          "</body></html>")
    write("version", "missing-tag", "<V>4</V><M>2</M><B>0</B><R>11</R>")
    write("version", "empty-value", "<V></V><M>2</M><B>0</B><R>11</R><Y>2026</Y>")
    write("version", "close-before-open", "</V><V>4</V><M>2</M><B>0</B><R>11</R><Y>2026</Y>")
    write("version", "minus-one", "<V>-1</V><M>2</M><B>0</B><R>11</R><Y>2026</Y>")
    write("version", "huge-numbers",
          "<V>99999999999</V><M>-2147483648</M><B>2147483647</B><R>0</R><Y>-99999999999</Y>")
    write("version", "no-digits", "<V>x</V><M> </M><B>+</B><R>-</R><Y>\t7</Y>")
    write("version", "binary", b"\x00<V>\xff1</V>\x00<M>2</M><B>3</B><R>4</R><Y>5</Y>\xc3")


def main():
    ini_seeds()
    project_seeds()
    taglist_seeds()
    language_seeds()
    html_title_seeds()
    names_seeds()
    name_order_seeds()
    version_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
