#!/usr/bin/env python3
"""Tests what "derkit cert" shows of names, which files it reads, and which it refuses."""

import re
import unittest

import der
import openssl
from der import BMP_STRING, COMMON_NAME, IA5_STRING, NUMERIC_STRING, T61_STRING, UTF8_STRING, VISIBLE_STRING, element, pem, sequence
from tool import FEW_CASES, NOT_SHOWN, ToolTest, objects, only_with_all_cases, run, shown, thin, vectors, without_place

# Lines beside those of its names; names have a "=" or nothing.
FACT = re.compile(r"extensions:$|[- ] |"
                  r"(?:version|fingerprint_\w+|serial|not_before|not_after|signature_algorithm|public_key|curve)\w*: |==> .* <==$|$")
ONE, TWO = der.certificate("1"), der.certificate("2")
SPECIALS = '"#+,;<=>\\'


def names_only(text):
    return "".join(line for line in text.splitlines(keepends=True) if not FACT.match(line))


def names_of(shown):
    return {key: shown[key] for key in ("file", "index", "subject", "issuer") if key in shown}


def counts(num_names, num_round_trips, num_failures):
    """Returns the lines that end the output of --round-trip."""
    return [f"names: {num_names}", f"round_trips: {num_round_trips}", f"failures: {num_failures}"]


def both(name, issuer=None):
    """Returns the lines of a subject and an issuer."""
    return f"subject: {name}\nissuer: {name if issuer is None else issuer}\n"


class CertTest(ToolTest):
    COMMAND = ("cert",)

    def run_names(self, *arguments, **how):
        """Returns status, names and messages."""
        done = self.tool(*arguments, **how)
        return done.status, names_only(done.text), [line.removeprefix("derkit: ") for line in done.errors]

    def names(self, *arguments, **how):
        return names_only(self.succeeds(*arguments, **how))

    def names_in(self, data, *options):
        return self.names(*options, "-", stdin=data)

    def check_files(self, cases):
        """Runs over all files at once; each case is (name, content, names shown, problems)."""
        paths = {self.file(f"file{i}", case[1]): case for i, case in enumerate(cases)}
        done = self.tool(*paths, self.file("last", ONE))  # one file alone might have no headings
        blocks = {}
        for block in done.text.split("\n\n"):
            path = re.match(r"==> ([^:]*)(?:: certificate \d+ \(line \d+\))? <==\n", block)[1]
            blocks.setdefault(path, []).append(block + "\n")
        for path, (name, data, names, problems) in paths.items():
            with self.subTest(name, data=data):
                self.assertEqual(names_only("".join(blocks.get(str(path), []))), names)
                errors = [line.removeprefix(f"derkit: {path}") for line in done.errors if f"{path}:" in line]
                self.assertEqual(errors, [f": {problem}" for problem in problems])
        self.assertEqual(len(done.errors), sum(len(case[3]) for case in cases))
        self.assertEqual(done.status, 1 if done.errors else 0)


class Names(CertTest):
    def test_subject_and_issuer_as_encoded_by_default_and_reversed_on_request(self):
        subject = "/C=RU/O=Example, Inc./OU=Sales+L=Town/CN=user1/emailAddress=a@b.example"
        data = openssl.certificate(subject)
        # openssl sorts the members of a SET, the shorter one first
        as_encoded = "C=RU,O=Example\\, Inc.,L=Town+OU=Sales,CN=user1,E=a@b.example"
        in_reverse = "E=a@b.example,CN=user1,L=Town+OU=Sales,O=Example\\, Inc.,C=RU"
        for options, dn in ([], as_encoded), (["as-encoded"], as_encoded), (["reversed"], in_reverse):
            self.assertEqual(self.names_in(data, *(["--order"] * len(options) + options)), both(dn))

    def test_der_is_read_like_pem(self):
        data = openssl.certificate("/CN=user1")
        self.assertEqual(self.succeeds("-", stdin=der.unpem(data)[0]), self.succeeds("-", stdin=data))

    def test_forms_of_names(self):
        self.check_files([
            ("Cyrillic", openssl.certificate("/CN=Иван Щёткин", "-utf8"), both("CN=Иван Щёткин"), []),
            ("two names", der.certificate("one", "two"), both("CN=one", "CN=two"), []),
            ("version 1", der.certificate("one", "two", version=False), both("CN=one", "CN=two"), []),
            ("empty name", der.certificate(der.name(), "two"), both("", "CN=two"), []),
            ("PEM", pem(TWO), both("CN=2"), []),
        ])

    def test_a_hyphen_is_standard_input(self):
        for data in ONE, pem(ONE):
            self.assertEqual(self.names_in(data), both("CN=1"))
        self.assertIn("==> (standard input) <==\nsubject: CN=1\n", self.succeeds(self.file("a", TWO), "-", stdin=ONE))

    def test_a_file_may_be_named_like_a_subcommand(self):
        self.file("dn", ONE)
        self.assertEqual(self.names("dn", cwd=self.folder), both("CN=1"))

    def test_json_is_one_object_a_line(self):
        path = self.file("bundle", pem(der.certificate("1", "0")) + pem(der.certificate('"\\', "0")))
        self.assertEqual(list(map(names_of, self.objects(path))), [
            {"file": str(path), "index": 1, "subject": "CN=1", "issuer": "CN=0"},
            {"file": str(path), "index": 2, "subject": 'CN=\\"\\\\', "issuer": "CN=0"},
        ])

    def test_names_of_types_come_from_the_maps(self):
        path = self.file("a", der.certificate(der.name(der.attribute(der.EXAMPLE_OID, UTF8_STRING, b"x"))))
        first = self.file("first", f"{der.EXAMPLE_OID} = first, The first\n")
        second = self.file("second", f"{der.EXAMPLE_OID} = second\n")
        built_in = self.file("built_in", "2.5.4.3 = OTHER\n")
        for options, dn in [
            ([path], f"{der.EXAMPLE_OID}=x"),
            (["--oid-map", first, "--oid-map", second, path], "FIRST=x"),
            ([f"--oid-map={second}", "--oid-map", first, path], "SECOND=x"),
            (["--oid-map", built_in, self.file("b", ONE)], "CN=1"),  # built-in names win
        ]:
            self.assertEqual(self.names(*options), both(dn))
        self.assertEqual(run("dn", "--oid-map", built_in, "other=x"), (0, b"CN=x\n", []))

    def test_a_map_option_takes_one_file(self):
        path = self.file("a", ONE)
        self.assertEqual(len(self.names("--oid-map", self.file("map"), path, path).splitlines()), 4)


class PemFiles(CertTest):
    def test_every_usual_form_is_read(self):
        one, two = pem(ONE), pem(TWO)
        trusted = pem(ONE + sequence(b"\x0c\x01x"), "TRUSTED CERTIFICATE")
        forms = {
            "text around": b"Bag Attributes\n  name: x\n" + one + b"between\n" + two + b"after",
            "text that starts like DER": b"0 s:CN = 1\n" + one + two,
            "other blocks": pem(b"key", "PRIVATE KEY") + one + pem(b"", "X509 CRL") + two,
            "broken other blocks": b"-----BEGIN PRIVATE KEY-----\n?\n" + one + two,
            "old label": pem(ONE, "X509 CERTIFICATE") + two,
            "trusted": trusted + two,
            "CRLF": pem(ONE, line_end="\r\n") + pem(TWO, line_end="\r\n"),
            "CR": pem(ONE, line_end="\r") + pem(TWO, line_end="\r"),
            "byte order mark": b"\xef\xbb\xbf" + one + two,
            "no final line end": one + two.rstrip(b"\n"),
            "one line": pem(ONE, width=10**6) + two,
            "short lines": pem(ONE, width=5) + two,
            "indented": one.replace(b"\n", b" \n\t") + b"\n" + two,
            "blank lines": one.replace(b"\n", b"\n\n") + two,
            "headers": one.replace(b"-----\n", b"-----\nComment: a\n b\n\n", 1) + two,
            "a boundary inside a line": b"see -----BEGIN CERTIFICATE-----\n" + one + two,
        }
        self.check_files([(name, data, both("CN=1") + both("CN=2"), []) for name, data in forms.items()])
        self.assertEqual(self.names_in(forms["CR"]), both("CN=1") + both("CN=2"))

    def test_a_broken_block_is_named_and_the_others_go_on(self):
        broken = pem(ONE)
        forms = {
            "not valid base64": [
                broken.replace(b"-----\n", b"-----\n*", 1),
                broken.replace(b"-----\nM", b"-----\n", 1),
                broken.replace(b"-----\n", b"-----\n==", 1),
                pem(b""),
                *(pem(b"12345").replace(b"NDU=", end) for end in (b"NDU", b"N===", b"ND=U")),
            ],
            "no END line before the next BEGIN": [broken[: broken.index(b"-----END")]],
            "the END line says X509 CRL": [broken.replace(b"END CERTIFICATE", b"END X509 CRL")],
            "the certificate is cut short": [pem(ONE[:-1])],
            "not a certificate: Certificate is missing or malformed": [pem(b"x"), pem(b"\x31\x00")],
        }
        self.check_files([
            (problem, b"text\n" + block + pem(TWO), both("CN=2"), [f"certificate 1 (line 2): {problem}"])
            for problem, blocks in forms.items() for block in blocks
        ])

    def test_every_broken_block_is_named_with_its_line(self):
        cut = pem(ONE)[: pem(ONE).index(b"-----END")]
        second = 1 + cut.count(b"\n")
        fourth = second + 2 + pem(TWO).count(b"\n") + 1
        self.check_files([("bundle", cut + pem(b"") + pem(TWO) + b"text\r\n" + pem(b""), both("CN=2"), [
            "certificate 1 (line 1): no END line before the next BEGIN",
            f"certificate 2 (line {second}): not valid base64",
            f"certificate 4 (line {fourth}): not valid base64",
        ])])

    def test_a_block_without_end_at_the_end_of_the_file_is_named(self):
        problem = f"certificate 2 (line {len(pem(TWO).splitlines()) + 1}): no END line"
        cuts = range(2, len(b"-----END CERTIFICATE-----\n") + 1)
        self.check_files([(cut, pem(TWO) + pem(ONE)[:-cut], both("CN=2"), [problem]) for cut in cuts])


class HostileNames(CertTest):
    # Those of UTF8String stand for what the exhaustive tests below check; only here are they checked in JSON, too.
    CASES = {
        "escape sequence": (UTF8_STRING, b"a\x1b[31mb", "a\\1B[31mb"),
        "line feed and a faked line": (UTF8_STRING, b"x\nissuer: CN\r", "x\\0Aissuer: CN\\0D"),
        "NUL": (UTF8_STRING, b"good.example\x00.evil.example", "good.example\\00.evil.example"),
        "NUL alone": (IA5_STRING, b"\x00", "\\00"),
        "DEL": (IA5_STRING, b"\x7f", "\\7F"),
        "right-to-left override": (UTF8_STRING, "a\u202eb".encode(), "a\\E2\\80\\AEb"),
        "overlong slash": (UTF8_STRING, b"\xc0\xaf\xe0\x80\xaf", "\\C0\\AF\\E0\\80\\AF"),
        "cut short before a comma": (UTF8_STRING, b"\xe2,", "\\E2\\,"),
        "Latin-1 in PrintableString": (der.PRINTABLE_STRING, b"M\xfcller", "M\\FCller"),
        "backslash before a control": (UTF8_STRING, b"\\\x01", "\\\\\\01"),
        "BMPString": (BMP_STRING, "я\u202e\0".encode("utf-16-be"), "я\\E2\\80\\AE\\00"),
        "UniversalString": (
            der.UNIVERSAL_STRING, "я\u2069\U0001f600".encode("utf-32-be"), "я\\E2\\81\\A9\U0001f600"),
        "T61String": (T61_STRING, b"\xc2A\x1b\xa4", "Á\\1B$"),
        "blanks at both ends": (UTF8_STRING, b"  a  ", "  a  "),
        "specials": (UTF8_STRING, SPECIALS.encode(), "".join("\\" + c for c in SPECIALS)),
        "VisibleString is hexadecimal": (VISIBLE_STRING, b"ab\x1b", "#1A0361621B"),
        "NumericString": (NUMERIC_STRING, b"12 34", "12 34"),
    }

    def test_each_kind_of_character_that_is_not_shown(self):
        """A value prints as its text, in lines and in JSON, and comes back from it."""
        names = [der.name(der.attribute(COMMON_NAME, tag, content)) for tag, content, _ in self.CASES.values()]
        path = self.file("bundle", b"".join(pem(der.certificate(name)) for name in names))
        lines = self.names(path).splitlines()
        *found, total = self.objects("--round-trip", path)
        self.assertEqual((len(lines), len(found)), (2 * len(names), len(names)))
        for (case, (_, _, text)), subject, issuer, shown_object in zip(self.CASES.items(), lines[::2], lines[1::2], found):
            with self.subTest(case):
                self.assertEqual((subject, issuer), (f"subject: CN={text}", f"issuer: CN={text}"))
                self.assertEqual((shown_object["subject"], shown_object["issuer"]), ("CN=" + text, "CN=" + text))
        self.assertEqual(without_place(total), {"names": 2 * len(names), "round_trips": 2 * len(names), "failures": 0})
        for written in self.succeeds(path), self.succeeds("--json", path):
            self.assertIsNone(NOT_SHOWN.search(written.replace("\n", "")))

    def check_many(self, values):
        """Checks UTF8Strings, about 2000 octets a certificate: names of 64 KiB and more need not come back."""
        certificates, texts, value = [], [], b""
        for item in [*values, None]:
            if item is None or len(value) > 2000:
                certificates.append(pem(der.certificate(der.common_name(value), der.name())))
                texts.append(f"subject: CN={shown(value, SPECIALS)}")
                value = b""
            value += item or b""
        lines = self.names_in(b"".join(certificates), "--round-trip").splitlines()
        self.assertEqual(lines[:-3:2], texts)
        self.assertEqual(lines[-3:], counts(2 * len(texts), 2 * len(texts), 0))

    def test_every_character_of_the_basic_plane_and_the_ends_of_the_others(self):
        codes = [code for code in range(0x10000) if not 0xD800 <= code <= 0xDFFF]
        codes += [0x10000 * plane + low for plane in range(1, 17) for low in (0, 1, 0xFFFE, 0xFFFF)]
        self.check_many(chr(code).encode() for code in codes)

    def test_every_pair_of_octets(self):
        self.check_many(bytes([first, second]) + b"a" for first in thin(range(256)) for second in range(256))

    def test_every_longer_sequence_at_the_edges_of_utf8(self):
        firsts = bytes.fromhex("C1 C2 DF E0 E1 EC ED EE EF F0 F1 F3 F4 F5 F7 F8 FF")
        others = bytes.fromhex("41 7F 80 8F 90 9F A0 BF C0")
        self.check_many(bytes([a, b, c, d]) + b"a" for a in firsts for b in others for c in others for d in others)

    def test_file_names_and_arguments_are_shown_safely_too(self):
        name = "a\x1b[2J\nderkit: b: \u202e"
        self.check_failures([([name], "a\\1B[2J\\0Aderkit: b: \\E2\\80\\AE: No such file or directory")])
        path = self.file(name, ONE)
        lines = self.names(path, path).splitlines()
        self.assertEqual(len(lines), 4)
        self.assertIsNone(NOT_SHOWN.search("".join(lines)))
        self.assertIn("\\0A", self.objects(path)[0]["file"])
        self.assertIn("\\1B[2J", self.fails(self.file("label", pem(b"", "\x1b[2J"))))
        done = run("\x1b")
        self.assertEqual((done.status, "\\1B" in done.errors[0]), (2, True), done)


class NamesWithoutText(CertTest):
    """What the library refuses is shown in hexadecimal, with a warning, and hides nothing."""

    ORGANIZATION = der.attribute(der.ORGANIZATION, UTF8_STRING, b"o")

    def check(self, cases, *options):
        """Each case is (name, its RDNs as shown, problem or None)."""
        bundle = b"".join(pem(der.certificate(name, "i")) for name, _, _ in cases)
        path = self.file("bundle", bundle)
        lines = [i for i, line in enumerate(bundle.splitlines(), 1) if b"BEGIN" in line]
        warnings = [
            f"{path}: certificate {i} (line {line}): warning: subject: {problem}, so it is shown in hexadecimal"
            for i, (line, (_, _, problem)) in enumerate(zip(lines, cases), 1) if problem]
        for order, step in ("as-encoded", 1), ("reversed", -1):
            status, out, errors = self.run_names("--order", order, *options, path)
            self.assertEqual((status, errors), (0, warnings))
            self.assertEqual(out, "".join(both(",".join(rdns[::step]), "CN=i") for _, rdns, _ in cases))
        found = objects(self.tool("--json", *options, path).text)
        self.assertEqual([each["subject"] for each in found], [",".join(rdns) for _, rdns, _ in cases])
        return path

    def test_a_value_that_is_no_text_of_its_type(self):
        cases = []
        for case in vectors.read("values-refused.txt"):
            if case.field("rule") == "string":
                value = case.octets("element")
                name = der.name(self.ORGANIZATION, sequence(der.oid(COMMON_NAME), value))
                cases.append((name, ["O=o", f"CN=#{value.hex().upper()}"], "the value of CN is no text of its string type"))
        path = self.check(cases)
        total = self.tool("--round-trip", path).text.splitlines()[-3:]
        self.assertEqual(total, counts(2 * len(cases), 2 * len(cases), 0))

    def test_a_type_without_text_that_leads_back_to_it(self):
        problem = "a type has no dotted text that leads back to its DER"
        self.check([
            *((der.name(self.ORGANIZATION, der.attribute(bytes.fromhex(content), UTF8_STRING, b"x")),
               ["O=o", f"{shown_type}=x"], warned) for content, shown_type, warned in [
                ("550490 8080 8003", "#55049080808003", problem),  # 2.5.4.4294967299; the last arc of CN in 32 bits
                ("55048003", "#55048003", problem),
                ("5504 83", "#550483", problem),
                ("", "#", problem),
                ("8837", "2.999", None),
                ("78", "2.40", None),
            ]),
        ])

    def test_a_part_that_is_no_name(self):
        organization, other = element(der.SET, self.ORGANIZATION), der.integer(5)
        self.check([
            (sequence(organization, element(der.SET), organization), ["O=o", "#3100", "O=o"], "an RDN is empty"),
            (sequence(organization, b"\x31\x81\x00"), ["O=o", "#318100"], "an RDN is empty"),
            (sequence(organization, other, organization), ["O=o", f"#{(other + organization).hex().upper()}"],
             "an RDN is malformed"),
            (sequence(organization, b"\x31\x05\x30"), ["O=o", "#310530"], "an RDN is malformed"),
            (sequence(element(der.SET, self.ORGANIZATION, other), organization), ["O=o+#020105", "O=o"],
             "an attribute is malformed"),
            (sequence(element(der.SET, sequence(other))), ["#3003020105"], "an attribute is malformed"),
        ])

    def test_the_first_of_several_is_named_and_the_others_are_counted(self):
        empty = der.attribute(COMMON_NAME, BMP_STRING, b"")
        path = self.file("a", der.certificate(der.name(*[empty] * 1000), "i"))
        problem = "the value of CN is no text of its string type, so it is shown in hexadecimal, and 999 more"
        self.assertEqual(self.run_names(path), (
            0, both(",".join(["CN=#1E00"] * 1000), "CN=i"), [f"{path}: warning: subject: {problem}"]))

    def test_a_name_that_does_not_come_back_counts_as_a_failure(self):
        path = self.file("a", der.certificate(sequence(element(der.SET))))
        status, out, errors = self.run_names("--round-trip", path)
        self.assertEqual((status, out), (1, both("#3100") + "\n".join(counts(2, 0, 2)) + "\n"))
        self.assertEqual([line for line in errors if "warning" not in line],
                         [f"{path}: {field} does not come back from its text" for field in ("subject", "issuer")])

    def test_t61_strings_hold_latin_1_on_request(self):
        value = "Düsseldorf, ÿ=\x85".encode("latin-1")
        path = self.file("a", der.certificate(der.name(der.attribute(COMMON_NAME, T61_STRING, value)), "i"))
        shown_name = "CN=Düsseldorf\\, ÿ\\=\\C2\\85"
        self.assertEqual(self.names("--t61", "latin1", path), both(shown_name, "CN=i"))
        self.assertEqual(self.objects("--t61=latin1", path)[0]["subject"], shown_name)
        lines = self.names("--t61", "latin1", "--round-trip", path).splitlines()
        self.assertEqual(lines[-3:], counts(2, 2, 0))
        # T.61 has a thorn in the place of the u with diaeresis
        path = self.file("b", der.certificate(der.name(der.attribute(COMMON_NAME, T61_STRING, b"D\xfcsseldorf")), "i"))
        for options in [], ["--t61", "t61"]:
            self.assertEqual(self.names(*options, path), both("CN=Dþsseldorf", "CN=i"))
        self.check_usage([(["--t61", "latin2", path], "--t61")])


class RoundTrips(CertTest):
    def test_names_are_counted_last(self):
        path = self.file("bundle", b"".join(pem(der.certificate(str(i))) for i in range(3)))
        lines = self.names("--round-trip", path, path).splitlines()
        self.assertEqual((len(lines), lines[-3:]), (15, counts(12, 12, 0)))

    def test_the_order_that_is_shown_makes_no_difference(self):
        data = der.certificate(der.name(
            [der.attribute(der.COUNTRY, der.PRINTABLE_STRING, b"RU"), der.attribute(der.ORGANIZATION, UTF8_STRING, b"")],
            der.attribute(COMMON_NAME, VISIBLE_STRING, b"a"),
        ))
        for order, dn in ("as-encoded", "C=RU+O=,CN=#1A0161"), ("reversed", "CN=#1A0161,C=RU+O="):
            self.assertEqual(self.names_in(data, "--round-trip", "--order", order),
                             both(dn) + "\n".join(counts(2, 2, 0)) + "\n")

    def test_names_of_every_kind(self):
        cases = [case for case in vectors.read("names.txt") if case.field("map") == "built-in"]
        bundle = b"".join(pem(der.certificate(case.octets("DER"), "i")) for case in cases)
        # The library prints types in arcs that are not those of the DER.
        of_the_tool = {
            "padded OID is dotted": (b"#55048003=x", "lost"), "first arcs come from a plain division": (b"2.40=x", "")}
        lost = sum(of_the_tool.get(case.field("case"), ("", "lost"))[1] == "lost" for case in cases
                   if case.field("way") == "one-way")
        for order in "as-encoded", "reversed":
            status, out, errors = self.run_names("--round-trip", "--order", order, "-", stdin=bundle)
            *lines, names, held, failures = out.splitlines()
            for case, line in zip(cases, lines[::2], strict=True):
                text = of_the_tool.get(case.field("case"), [case.text_or("canonical", case.text("text"))])[0]
                expected = text if order == "as-encoded" else case.text_or("reversed", text)
                self.assertEqual(line, f"subject: {shown(expected)}", case.where)
            self.assertEqual([names, held, failures], counts(2 * len(cases), 2 * len(cases) - lost, lost))
            self.assertEqual((status, sum("does not come back" in error for error in errors)), (1, lost))

    def test_names_that_do_not_come_back(self):
        oid_map = self.file("map", f"{der.EXAMPLE_OID} = CN\n")
        for attribute, *options in [
            [der.attribute(COMMON_NAME, VISIBLE_STRING, b"a", after=b"\x05\x00")],
            [der.attribute(der.EXAMPLE_OID, UTF8_STRING, b"x"), "--oid-map", oid_map],  # shares a short name
        ]:
            with self.subTest(attribute.hex()):
                path = self.file("a", der.certificate(der.name(attribute), "i"))
                status, out, errors = self.run_names("--round-trip", *options, path)
                self.assertEqual((status, errors), (1, [f"{path}: subject does not come back from its text"]))
                self.assertEqual(out.splitlines()[-3:], counts(2, 1, 1))
                done = self.tool("--round-trip", "--json", *options, path)
                self.assertEqual((done.status, without_place(objects(done.text)[-1])),
                                 (1, {"names": 2, "round_trips": 1, "failures": 1}))


class BadFiles(CertTest):
    def test_each_bad_file_is_one_line_and_the_others_go_on(self):
        good = self.file("good", ONE)
        bad = {
            self.folder / "missing": "No such file or directory",
            self.folder: "Is a directory",
            self.file("empty"): "is empty",
            self.file("garbage", b"\xff\x00garbage"): "neither PEM nor DER",
            self.file("text", "no certificate\n"): "neither PEM nor DER",
            self.file("cut", ONE[:-1]): "the certificate is cut short",
            self.file("other", sequence()): "not a certificate: tbsCertificate is missing or malformed",
            self.file("key", pem(b"x", "PRIVATE KEY")): "holds no certificate, but PRIVATE KEY",
            # a length that wraps
            self.file("wraps", bytes.fromhex("3084FFFFFFFB") + ONE): "not a certificate: Certificate is missing or malformed",
        }
        arguments = [argument for path in bad for argument in (path, good)]
        expected = both("CN=1") * len(bad)
        self.assertEqual(self.run_names(*arguments), (1, expected, [f"{path}: {bad[path]}" for path in bad]))

    def test_the_first_field_that_is_missing_is_named(self):
        names = ["serialNumber", "signature", "issuer", "validity", "subject", "subjectPublicKeyInfo"]
        values = [der.integer(1), *[sequence()] * 5]
        cases = [([sequence(*values[:i]), sequence(), b"\x03\x01\x00"], name) for i, name in enumerate(names)]
        tbs = sequence(*values)
        cases += [([tbs], "signatureAlgorithm"), ([tbs, sequence()], "signatureValue")]
        self.check_files([
            (name, sequence(*parts), "", [f"not a certificate: {name} is missing or malformed"]) for parts, name in cases
        ])

    def test_a_certificate_request_is_not_a_certificate(self):
        request = openssl.run("req", "-new", *openssl.NEW_EC_KEY, "-subj", "/CN=x", "-outform", "DER")
        self.assertIn("not a certificate", self.fails(self.file("a", request)))

    def test_every_prefix_of_a_certificate_is_refused(self):
        paths = [self.file(f"prefix{size}", ONE[:size]) for size in range(len(ONE))]
        done = self.tool(*paths)
        self.assertEqual((done.status, done.out), (1, b""))
        self.assertEqual([line.split(": ")[1] for line in done.errors], list(map(str, paths)))

    def test_damage_to_any_octet_is_survived(self):
        paths = []
        for value in 0x00, 0x7F, 0x80, 0x84, 0xFF:
            for i in range(len(ONE)):
                paths.append(self.file(f"{value}-{i}", ONE[:i] + bytes([value]) + ONE[i + 1 :]))
        done = self.tool("--round-trip", *paths)
        self.assertEqual(done.status, 1)
        self.assertEqual([line for line in done.errors if not line.startswith("derkit: ")], [])

    def test_bytes_after_a_certificate_are_warned_about(self):
        warning = "warning: {} bytes after the certificate are ignored"
        for data, place, size in (ONE + b"\n\0x", "", 3), (pem(ONE + b"\0"), ": certificate 1 (line 1)", 1):
            path = self.file("a", data)
            self.assertEqual(self.run_names(path), (0, both("CN=1"), [f"{path}{place}: {warning.format(size)}"]))

    @only_with_all_cases
    def test_an_input_that_never_ends_is_given_up(self):
        self.check_failures([(["/dev/zero"], "/dev/zero: larger than 256 MiB")])

    def test_a_map_that_cannot_be_read_stops_the_command(self):
        missing = self.folder / "missing"
        for arguments in ["cert", self.file("good", ONE)], ["dn", "CN=x"], ["oid", "CN"]:
            expected = (1, b"", [f"derkit: {missing}: No such file or directory"])
            self.assertEqual(run(*arguments, "--oid-map", missing), expected)


class BigInputs(CertTest):
    """All of these would take minutes if anything were quadratic."""

    FRACTION = 10 if FEW_CASES else 1

    def test_a_bundle_of_many_certificates(self):
        count = 20000 // self.FRACTION
        bundle = b"".join(pem(der.certificate(str(i))) for i in range(count))
        lines = self.names_in(bundle, "--round-trip").splitlines()
        self.assertEqual(len(lines), 2 * count + 3)
        self.assertEqual(lines[-3:], counts(2 * count, 2 * count, 0))

    def test_a_name_of_many_rdns(self):
        count = 40000  # the length of such a name has no zero octet: other names of 64 KiB need not come back
        rdns = [der.attribute(COMMON_NAME, UTF8_STRING, str(i).encode()) for i in range(count)]
        out = self.succeeds("--round-trip", "--order", "reversed", "-", stdin=der.certificate(der.name(*rdns), "i"))
        self.assertEqual(out.splitlines()[1], "subject: " + ",".join(f"CN={i}" for i in reversed(range(count))))
        self.assertEqual(out.splitlines()[-3:], counts(2, 2, 0))

    def test_many_lines_that_are_no_blocks(self):
        text = b"-----BEGIN X-----\n" * (300000 // self.FRACTION) + pem(ONE)
        self.assertEqual(self.names_in(text), both("CN=1"))


if __name__ == "__main__":
    unittest.main()
