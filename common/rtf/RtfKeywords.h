/*
 * Defines the reader's vocabulary once, as a macro list that applies the macro X to pairs of an
 * identifier and the spelling used in RTF. The Keyword enum below expands the list into its
 * enumerators, and lookupKeyword's map expands it again to tie each spelling to its enumerator, so
 * the two cannot drift apart. A new control word therefore needs one new pair here, besides the
 * code that acts on it. Adding a pair alone only makes the lookup return its own value instead of
 * Unknown.
 */
#pragma once

namespace Rtf {

// The control words the reader acts on; every other one is ignored. Names
// that are C++ keywords get a trailing underscore.
// clang-format off
#define RTF_KEYWORDS(X) \
    /* document and code pages */                                                                \
    X(rtf, "rtf") X(ansi, "ansi") X(mac, "mac") X(pc, "pc") X(pca, "pca") X(ansicpg, "ansicpg")  \
    X(deff, "deff") X(fonttbl, "fonttbl") X(colortbl, "colortbl") X(f, "f")                      \
    X(fcharset, "fcharset") X(cpg, "cpg") X(red, "red") X(green, "green") X(blue, "blue")        \
    X(u, "u") X(uc, "uc") X(upr, "upr") X(ud, "ud") X(loch, "loch") X(hich, "hich")              \
    X(dbch, "dbch") X(af, "af") X(ab, "ab") X(ai, "ai") X(afs, "afs")                                                                  \
    /* character formats */                                                                      \
    X(plain, "plain") X(b, "b") X(i, "i") X(ul, "ul") X(uld, "uld") X(uldb, "uldb")              \
    X(ulw, "ulw") X(ulwave, "ulwave") X(uldash, "uldash") X(uldashd, "uldashd")                  \
    X(uldashdd, "uldashdd") X(ulth, "ulth") X(ulhwave, "ulhwave") X(ulldash, "ulldash")          \
    X(ulthd, "ulthd") X(ulthdash, "ulthdash") X(ulthdashd, "ulthdashd")                          \
    X(ulthdashdd, "ulthdashdd") X(ulthldash, "ulthldash") X(ululdbwave, "ululdbwave")            \
    X(ulnone, "ulnone") X(strike, "strike") X(striked, "striked") X(fs, "fs") X(cf, "cf")        \
    X(cb, "cb") X(highlight, "highlight") X(chcbpat, "chcbpat") X(super, "super") X(sub, "sub")  \
    X(nosupersub, "nosupersub") X(up, "up") X(dn, "dn") X(v, "v")                                \
    /* paragraphs */                                                                             \
    X(par, "par") X(line, "line") X(tab, "tab") X(page, "page") X(sect, "sect") X(pard, "pard")  \
    X(ql, "ql") X(qc, "qc") X(qr, "qr") X(qj, "qj") X(qd, "qd") X(li, "li") X(ri, "ri")          \
    X(lin, "lin") X(rin, "rin") X(fi, "fi") X(sb, "sb") X(sa, "sa") X(sl, "sl")                  \
    X(slmult, "slmult") X(intbl, "intbl") X(rtlpar, "rtlpar") X(ltrpar, "ltrpar")                \
    /* tables */                                                                                 \
    X(trowd, "trowd") X(cellx, "cellx") X(cell, "cell") X(row, "row") X(nestcell, "nestcell")    \
    X(nestrow, "nestrow") X(clmgf, "clmgf") X(clmrg, "clmrg") X(clvmgf, "clvmgf")                \
    X(clvmrg, "clvmrg") X(clbrdrt, "clbrdrt") X(clbrdrl, "clbrdrl") X(clbrdrb, "clbrdrb")        \
    X(clbrdrr, "clbrdrr") X(trbrdrt, "trbrdrt") X(trbrdrl, "trbrdrl") X(trbrdrb, "trbrdrb")      \
    X(trbrdrr, "trbrdrr")                                                                        \
    /* special characters */                                                                     \
    X(emdash, "emdash") X(endash, "endash") X(bullet, "bullet") X(lquote, "lquote")              \
    X(rquote, "rquote") X(ldblquote, "ldblquote") X(rdblquote, "rdblquote")                      \
    X(emspace, "emspace") X(enspace, "enspace") X(qmspace, "qmspace") X(zwj, "zwj")              \
    X(zwnj, "zwnj") X(ltrmark, "ltrmark") X(rtlmark, "rtlmark")                                  \
    /* pictures, objects, fields, shapes */                                                      \
    X(pict, "pict") X(pngblip, "pngblip") X(jpegblip, "jpegblip") X(dibitmap, "dibitmap")        \
    X(wbitmap, "wbitmap") X(wmetafile, "wmetafile") X(emfblip, "emfblip") X(macpict, "macpict")  \
    X(pmmetafile, "pmmetafile") X(picw, "picw") X(pich, "pich") X(picwgoal, "picwgoal")          \
    X(pichgoal, "pichgoal") X(picscalex, "picscalex") X(picscaley, "picscaley")                  \
    X(wbmbitspixel, "wbmbitspixel") X(wbmplanes, "wbmplanes") X(wbmwidthbytes, "wbmwidthbytes")  \
    X(shppict, "shppict") X(nonshppict, "nonshppict") X(object, "object") X(objdata, "objdata")  \
    X(result, "result") X(field, "field") X(fldinst, "fldinst") X(fldrslt, "fldrslt")            \
    X(shp, "shp") X(shprslt, "shprslt")                                                          \
    /* destinations whose content never reaches the text */                                      \
    X(stylesheet, "stylesheet") X(info, "info") X(header, "header") X(headerl, "headerl")        \
    X(headerr, "headerr") X(headerf, "headerf") X(footer, "footer") X(footerl, "footerl")        \
    X(footerr, "footerr") X(footerf, "footerf") X(footnote, "footnote") X(pntext, "pntext")      \
    X(listtext, "listtext") X(listtable, "listtable") X(listoverridetable, "listoverridetable")  \
    X(pn, "pn") X(rsidtbl, "rsidtbl") X(xmlnstbl, "xmlnstbl") X(themedata, "themedata")          \
    X(colorschememapping, "colorschememapping") X(latentstyles, "latentstyles")                  \
    X(datastore, "datastore") X(generator, "generator") X(pgdsctbl, "pgdsctbl")                  \
    X(annotation, "annotation") X(atnid, "atnid") X(atnauthor, "atnauthor")                      \
    X(atndate, "atndate") X(atnref, "atnref") X(bkmkstart, "bkmkstart") X(bkmkend, "bkmkend")    \
    X(txe, "txe") X(xe, "xe") X(tc, "tc") X(tcn, "tcn") X(private_, "private")                   \
    X(revtbl, "revtbl") X(filetbl, "filetbl") X(author, "author") X(operator_, "operator")       \
    X(title, "title") X(subject, "subject") X(keywords, "keywords") X(doccomm, "doccomm")        \
    X(company, "company") X(category, "category") X(manager, "manager")                          \
    X(hlinkbase, "hlinkbase") X(ftnsep, "ftnsep") X(ftnsepc, "ftnsepc") X(aftnsep, "aftnsep")    \
    X(aftnsepc, "aftnsepc") X(ftncn, "ftncn") X(aftncn, "aftncn") X(template_, "template")       \
    X(nonesttables, "nonesttables") X(panose, "panose") X(falt, "falt") X(fname, "fname")        \
    X(blipuid, "blipuid") X(picprop, "picprop") X(userprops, "userprops") X(docvar, "docvar")    \
    X(formfield, "formfield") X(listpicture, "listpicture") X(mmathPr, "mmathPr")                \
    X(objclass, "objclass") X(objname, "objname") X(shpinst, "shpinst")                          \
    X(nesttableprops, "nesttableprops") X(bkmkcolf, "bkmkcolf") X(bkmkcoll, "bkmkcoll")          \
    X(fldtype, "fldtype") X(ffname, "ffname") X(objalias, "objalias") X(objsect, "objsect")      \
    X(pnseclvl, "pnseclvl") X(buptim, "buptim") X(creatim, "creatim") X(revtim, "revtim")        \
    X(printim, "printim") X(comment, "comment") X(password, "password")                          \
    X(passwordhash, "passwordhash") X(wgrffmtfilter, "wgrffmtfilter") X(pgp, "pgp")
// clang-format on

enum class Keyword : unsigned short {
    // Stands outside the list, so no spelling maps to it by way of a pair; lookupKeyword returns
    // it for a name it does not find. Being first, it has the value 0, which makes a
    // value-initialised Keyword an unknown one, and the listed words count up from 1.
    Unknown,
// Keeps the identifier and drops the spelling: X(par, "par") becomes the enumerator par with its
// comma. An identifier listed twice would not compile. A spelling listed twice under two
// identifiers would compile, but the map keeps the first entry, so the second enumerator would
// never be returned.
#define RTF_KEYWORD_ENUM(name, text) name,
    // The values follow the order of the list, so a pair put in the middle shifts the ones after
    // it. Code should use the names and not store the numbers.
    RTF_KEYWORDS(RTF_KEYWORD_ENUM)
#undef RTF_KEYWORD_ENUM
};

// Matches exactly length bytes from name, letter case included, so mmathPr is found and mmathpr is
// not. The name needs no terminating NUL, but length must not be negative and that many bytes must
// be readable. A length of 0 gives Unknown. Names that the lexer has cut at 32 letters cannot
// match by accident, since the longest listed one, colorschememapping, has 18.
Keyword lookupKeyword(const char* name, int length);

} // namespace Rtf
