#!/usr/bin/env python3
"""Tests of the command-line tool: DERKIT_TOOL names it, DERKIT_EXAMPLE_MAP the example map of OIDs.

Inputs come from openssl or are built by hand; expectations come from the rule at hand, from public standards and from
openssl.
"""

import base64
import json
import os
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

import der

TOOL = os.environ["DERKIT_TOOL"]
EXAMPLE_MAP = os.environ["DERKIT_EXAMPLE_MAP"]
# Far more than any run takes; what is quadratic takes longer.
TIME_LIMIT = 60


def run(*arguments, stdin=b"", stdout=subprocess.PIPE):
    """Runs the tool; gives exit status, standard output (bytes) and the lines of standard error."""
    done = subprocess.run(
        [TOOL, *map(str, arguments)], input=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=TIME_LIMIT
    )
    return done.returncode, done.stdout, done.stderr.decode().splitlines()


def pem(data, label="CERTIFICATE", line_end="\n", width=64):
    text = base64.b64encode(data).decode()
    lines = [text[i : i + width] for i in range(0, len(text), width)]
    return line_end.join([f"-----BEGIN {label}-----", *lines, f"-----END {label}-----", ""]).encode()


def openssl(*arguments, stdin=b""):
    return subprocess.run(["openssl", *arguments], input=stdin, capture_output=True, check=True).stdout


def fields(lines):
    """The "key: value" lines of one object."""
    return dict(line.split(": ", 1) for line in lines.splitlines())


# Lines of a certificate that follow its names; names have a "=" or nothing.
FACT = re.compile(r"(?:[^=]*: )?(?:serial|not_before|not_after|signature_algorithm|public_key|curve)\w*: ")


def names_only(lines):
    return "".join(line for line in lines.splitlines(keepends=True) if not FACT.match(line))


def names_of_object(line):
    shown_object = json.loads(line)
    return {key: shown_object[key] for key in ("file", "index", "subject", "issuer") if key in shown_object}


SPECIALS = '"#+,;<=>\\'
# Controls, bidirectional controls, line and paragraph separators.
NOT_SHOWN = re.compile("[\x00-\x1f\x7f-\x9f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069\u2028\u2029]")


def shown(value):
    """A value's text by the rule, from its UTF-8 bytes."""

    def show(character):
        if 0xDC80 <= ord(character) <= 0xDCFF:  # a byte that Python's decoder refused
            return f"\\{ord(character) - 0xDC00:02X}"
        if NOT_SHOWN.match(character):
            return "".join(f"\\{byte:02X}" for byte in character.encode())
        return "\\" + character if character in SPECIALS else character

    return "".join(map(show, value.decode("utf-8", "surrogateescape")))


class ToolTest(unittest.TestCase):
    maxDiff = 4000

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def file(self, file_name, data):
        path = self.folder / file_name
        path.write_bytes(data)
        return path

    def succeeds(self, *arguments, stdin=b""):
        """Standard output of a run that says nothing on standard error."""
        status, out, errors = run(*arguments, stdin=stdin)
        self.assertEqual((status, errors), (0, []), arguments)
        return out.decode()

    def names(self, *arguments, stdin=b""):
        """As above for certificates, without what is shown beside the names."""
        return names_only(self.succeeds("cert", *arguments, stdin=stdin))

    def fails(self, *arguments, stdin=b"", status=1):
        """The one line on standard error of a run that writes nothing else."""
        got, out, errors = run(*arguments, stdin=stdin)
        self.assertEqual((got, out, len(errors)), (status, b"", 1), (arguments, errors))
        self.assertTrue(errors[0].startswith("derkit: "), errors[0])
        return errors[0]


class CertificateNames(ToolTest):
    def make_with_openssl(self, subject, *options):
        made = openssl(
            *["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "/dev/null"],
            *["-subj", subject, "-days", "1", *options],
        )
        return self.file("made.pem", made)

    def test_subject_and_issuer_as_encoded_by_default_and_reversed_on_request(self):
        path = self.make_with_openssl("/C=RU/O=Example, Inc./OU=Sales+L=Town/CN=user1/emailAddress=a@b.example")
        # openssl sorts the members of a SET, the shorter one first
        as_encoded = "C=RU,O=Example\\, Inc.,L=Town+OU=Sales,CN=user1,E=a@b.example"
        reversed_order = "E=a@b.example,CN=user1,L=Town+OU=Sales,O=Example\\, Inc.,C=RU"
        for options, dn in [
            ([], as_encoded),
            (["--order", "as-encoded"], as_encoded),
            (["--order", "reversed"], reversed_order),
        ]:
            self.assertEqual(self.names(*options, path), f"subject: {dn}\nissuer: {dn}\n")

    def test_cyrillic_is_shown_as_it_is(self):
        path = self.make_with_openssl("/CN=Иван Щёткин", "-utf8")
        self.assertEqual(self.names(path), "subject: CN=Иван Щёткин\nissuer: CN=Иван Щёткин\n")

    def test_subject_and_issuer_are_told_apart(self):
        path = self.file("a.der", der.certificate(der.common_name("one"), der.common_name("two")))
        self.assertEqual(self.names(path), "subject: CN=one\nissuer: CN=two\n")

    def test_a_certificate_of_version_1_has_no_version_field(self):
        path = self.file("a.der", der.certificate(der.common_name("one"), der.common_name("two"), version=False))
        self.assertEqual(self.names(path), "subject: CN=one\nissuer: CN=two\n")

    def test_an_empty_name_is_an_empty_text(self):
        path = self.file("a.der", der.certificate(der.name(), der.common_name("two")))
        self.assertEqual(self.names(path), "subject: \nissuer: CN=two\n")

    def test_der_is_read_like_pem(self):
        path = self.make_with_openssl("/CN=user1")
        der_path = self.file("made.der", openssl("x509", "-in", str(path), "-outform", "DER"))
        self.assertEqual(self.succeeds("cert", der_path), self.succeeds("cert", path))

    def test_several_files_put_their_name_in_front_of_every_line(self):
        one = self.file("one", der.certificate(der.common_name("1")))
        two = self.file("two", pem(der.certificate(der.common_name("2"))))
        self.assertEqual(
            self.names(one, two),
            f"{one}: subject: CN=1\n{one}: issuer: CN=1\n{two}: subject: CN=2\n{two}: issuer: CN=2\n",
        )

    def test_a_hyphen_is_standard_input(self):
        certificate = der.certificate(der.common_name("1"))
        for data in certificate, pem(certificate):
            self.assertEqual(self.names("-", stdin=data), "subject: CN=1\nissuer: CN=1\n")
        path = self.file("a", certificate)
        self.assertIn("(standard input): subject: CN=1\n", self.succeeds("cert", path, "-", stdin=certificate))

    def test_a_file_may_be_named_like_a_subcommand(self):
        self.file("dn", der.certificate(der.common_name("1")))
        done = subprocess.run([TOOL, "cert", "dn"], cwd=self.folder, capture_output=True, check=True)
        self.assertEqual(names_only(done.stdout.decode()), "subject: CN=1\nissuer: CN=1\n")

    def test_json_is_one_object_a_line(self):
        bundle = pem(der.certificate(der.common_name("1"), der.common_name("0"))) + pem(
            der.certificate(der.common_name('"\\'), der.common_name("0"))
        )
        path = self.file("bundle", bundle)
        lines = self.succeeds("cert", "--json", path).splitlines()
        self.assertEqual(
            [names_of_object(line) for line in lines],
            [
                {"file": str(path), "index": 1, "subject": "CN=1", "issuer": "CN=0"},
                {"file": str(path), "index": 2, "subject": 'CN=\\"\\\\', "issuer": "CN=0"},
            ],
        )

    def test_names_of_types_come_from_the_maps(self):
        private = bytes.fromhex("2B06010401868D1F01")  # 1.3.6.1.4.1.99999.1
        path = self.file("a", der.certificate(der.name(der.attribute(private, der.UTF8_STRING, b"x"))))
        self.assertIn("subject: 1.3.6.1.4.1.99999.1=x\n", self.succeeds("cert", path))
        first = self.file("first", b"1.3.6.1.4.1.99999.1 = first, The first\n")
        second = self.file("second", b"1.3.6.1.4.1.99999.1 = second\n")
        self.assertIn("subject: FIRST=x\n", self.succeeds("cert", "--oid-map", first, "--oid-map", second, path))
        self.assertIn("subject: SECOND=x\n", self.succeeds("cert", f"--oid-map={second}", "--oid-map", first, path))

    def test_a_map_option_takes_one_file(self):
        oid_map = self.file("map", b"")
        path = self.file("a", der.certificate(der.common_name("x")))
        self.assertEqual(len(self.names("--oid-map", oid_map, path, path).splitlines()), 4)

    def test_built_in_names_win_over_those_of_a_map(self):
        path = self.file("a", der.certificate(der.common_name("x")))
        oid_map = self.file("map", b"2.5.4.3 = OTHER\n")
        self.assertIn("subject: CN=x\n", self.succeeds("cert", "--oid-map", oid_map, path))
        self.assertEqual(self.succeeds("dn", "--oid-map", oid_map, "other=x"), "CN=x\n")


class PemFiles(ToolTest):
    one = der.certificate(der.common_name("1"))
    two = der.certificate(der.common_name("2"))
    ONE = "subject: CN=1\nissuer: CN=1\n"
    TWO = "subject: CN=2\nissuer: CN=2\n"

    def test_every_form_that_people_send_is_read(self):
        trusted = self.one + der.element(der.SEQUENCE, b"\x0c\x01x")
        forms = {
            "text around": b"Bag Attributes\n  name: x\n" + pem(self.one) + b"between\n" + pem(self.two) + b"behind",
            "text that starts like DER": b"0 s:CN = 1\n" + pem(self.one) + pem(self.two),
            "other blocks": pem(b"key", "PRIVATE KEY") + pem(self.one) + pem(b"", "X509 CRL") + pem(self.two),
            "broken other blocks": b"-----BEGIN PRIVATE KEY-----\n?\n" + pem(self.one) + pem(self.two),
            "old label": pem(self.one, "X509 CERTIFICATE") + pem(self.two),
            "trusted": pem(trusted, "TRUSTED CERTIFICATE") + pem(self.two),
            "CRLF": pem(self.one, line_end="\r\n") + pem(self.two, line_end="\r\n"),
            "CR": pem(self.one, line_end="\r") + pem(self.two, line_end="\r"),
            "byte order mark": b"\xef\xbb\xbf" + pem(self.one) + pem(self.two),
            "no final line end": pem(self.one) + pem(self.two).rstrip(b"\n"),
            "one line": pem(self.one, width=10**6) + pem(self.two),
            "short lines": pem(self.one, width=5) + pem(self.two),
            "indented": pem(self.one).replace(b"\n", b" \n\t") + b"\n" + pem(self.two),
            "blank lines": pem(self.one).replace(b"\n", b"\n\n") + pem(self.two),
            "headers": pem(self.one).replace(b"-----\n", b"-----\nComment: a\n b\n\n", 1) + pem(self.two),
            "a boundary inside a line": b"see -----BEGIN CERTIFICATE-----\n" + pem(self.one) + pem(self.two),
        }
        for name, data in forms.items():
            with self.subTest(name):
                self.assertEqual(self.names("-", stdin=data), self.ONE + self.TWO)

    def test_a_broken_block_is_named_and_the_others_go_on(self):
        good = pem(self.two)
        broken = pem(self.one)
        forms = {
            "not valid base64": [
                broken.replace(b"-----\n", b"-----\n*", 1),
                broken.replace(b"-----\nM", b"-----\n", 1),
                broken.replace(b"-----\n", b"-----\n==", 1),
                pem(b""),
                pem(b"12345").replace(b"NDU=", b"NDU"),
                pem(b"12345").replace(b"NDU=", b"N==="),
                pem(b"12345").replace(b"NDU=", b"ND=U"),
            ],
            "no END line before the next BEGIN": [broken[: broken.index(b"-----END")]],
            "the END line says X509 CRL": [broken.replace(b"END CERTIFICATE", b"END X509 CRL")],
            "the certificate is cut short": [pem(self.one[:-1])],
            "not a certificate: Certificate is missing or malformed": [pem(b"x"), pem(b"\x31\x00")],
        }
        for problem, blocks in forms.items():
            for block in blocks:
                with self.subTest(problem, block=block):
                    path = self.file("bundle", b"text\n" + block + good)
                    status, out, errors = run("cert", path)
                    self.assertEqual(errors, [f"derkit: {path}: certificate 1 (line 2): {problem}"])
                    self.assertEqual((status, names_only(out.decode())), (1, self.TWO))

    def test_every_broken_block_is_named_with_its_line(self):
        cut = pem(self.one)[: pem(self.one).index(b"-----END")]
        path = self.file("bundle", cut + pem(b"") + pem(self.two) + b"text\r\n" + pem(b""))
        status, out, errors = run("cert", path)
        lines_of_cut, lines_of_two = cut.count(b"\n"), pem(self.two).count(b"\n")
        lines = [1, 1 + lines_of_cut, 1 + lines_of_cut + 2 + lines_of_two + 1]
        problems = ["no END line before the next BEGIN", "not valid base64", "not valid base64"]
        self.assertEqual(
            errors,
            [f"derkit: {path}: certificate {i} (line {line}): {problem}" for i, line, problem in zip((1, 2, 4), lines, problems)],
        )
        self.assertEqual((status, names_only(out.decode())), (1, self.TWO))

    def test_a_block_without_end_at_the_end_of_the_file_is_named(self):
        for cut in range(1, len(b"-----END CERTIFICATE-----\n")):
            path = self.file("bundle", pem(self.two) + pem(self.one)[: -cut - 1])
            status, out, errors = run("cert", path)
            line = pem(self.two).count(b"\n") + 1
            self.assertEqual(errors, [f"derkit: {path}: certificate 2 (line {line}): no END line"])
            self.assertEqual((status, names_only(out.decode())), (1, self.TWO))

    def test_a_file_without_certificates_says_what_it_holds(self):
        path = self.file("key", pem(b"x", "PRIVATE KEY"))
        self.assertEqual(
            self.fails("cert", path), f"derkit: {path}: holds no certificate, but PRIVATE KEY"
        )


class HostileNames(ToolTest):
    def check_value(self, tag, content, text):
        """The value prints as `text`, in lines and in JSON, and comes back from it."""
        path = self.file("a", der.certificate(der.name(der.attribute(der.COMMON_NAME, tag, content))))
        self.assertEqual(self.names(path), f"subject: CN={text}\nissuer: CN={text}\n")
        lines = self.succeeds("cert", "--json", "--round-trip", path).splitlines()
        self.assertEqual(json.loads(lines[0])["subject"], "CN=" + text)
        self.assertEqual(json.loads(lines[-1]), {"names": 2, "round_trips": 2, "failures": 0})
        self.assertEqual(len(lines), 2)
        self.assertIsNone(NOT_SHOWN.search("".join(lines)))

    def test_each_kind_of_character_that_is_not_shown(self):
        cases = {
            "escape sequence": (der.UTF8_STRING, b"a\x1b[31mb", "a\\1B[31mb"),
            "line feed and a faked line": (der.UTF8_STRING, b"x\nissuer: CN\r", "x\\0Aissuer: CN\\0D"),
            "NUL": (der.UTF8_STRING, b"good.example\x00.evil.example", "good.example\\00.evil.example"),
            "NUL alone": (der.IA5_STRING, b"\x00", "\\00"),
            "DEL": (der.IA5_STRING, b"\x7f", "\\7F"),
            "C1 control": (der.UTF8_STRING, b"\xc2\x85\xc2\x9b", "\\C2\\85\\C2\\9B"),
            "right-to-left override": (der.UTF8_STRING, "a\u202eb".encode(), "a\\E2\\80\\AEb"),
            "isolate": (der.UTF8_STRING, "\u2066".encode(), "\\E2\\81\\A6"),
            "Arabic letter mark": (der.UTF8_STRING, "\u061c".encode(), "\\D8\\9C"),
            "line separator": (der.UTF8_STRING, "\u2028".encode(), "\\E2\\80\\A8"),
            "lone continuation": (der.UTF8_STRING, b"a\x80b", "a\\80b"),
            "overlong slash": (der.UTF8_STRING, b"\xc0\xaf\xe0\x80\xaf", "\\C0\\AF\\E0\\80\\AF"),
            "surrogate": (der.UTF8_STRING, b"\xed\xa0\x80", "\\ED\\A0\\80"),
            "beyond Unicode": (der.UTF8_STRING, b"\xf4\x90\x80\x80\xf8\xff", "\\F4\\90\\80\\80\\F8\\FF"),
            "cut short": (der.UTF8_STRING, b"a\xe2\x82", "a\\E2\\82"),
            "cut short before a comma": (der.UTF8_STRING, b"\xe2,", "\\E2\\,"),
            "Latin-1 in PrintableString": (der.PRINTABLE_STRING, b"M\xfcller", "M\\FCller"),
            "backslash before a control": (der.UTF8_STRING, b"\\\x01", "\\\\\\01"),
            "BMPString": (der.BMP_STRING, "я\u202e\0".encode("utf-16-be"), "я\\E2\\80\\AE\\00"),
            "UniversalString": (der.UNIVERSAL_STRING, "я\u2069\U0001f600".encode("utf-32-be"), "я\\E2\\81\\A9\U0001f600"),
            "T61String": (der.T61_STRING, b"\xc2A\x1b\xa4", "Á\\1B$"),
            "blanks at both ends": (der.UTF8_STRING, b"  a  ", "  a  "),
            "specials": (der.UTF8_STRING, SPECIALS.encode(), "".join("\\" + c for c in SPECIALS)),
            "VisibleString is hexadecimal": (der.VISIBLE_STRING, b"ab\x1b", "#1A0361621B"),
            "NumericString": (der.NUMERIC_STRING, b"12 34", "12 34"),
        }
        for name, (tag, content, text) in cases.items():
            with self.subTest(name):
                self.check_value(tag, content, text)

    def check_many(self, values):
        """As above for many UTF8Strings, 2000 bytes a certificate: names of 64 KiB and more need not come back."""
        certificates, texts, value = [], [], b""
        for item in [*values, None]:
            if item is None or len(value) > 2000:
                certificates.append(pem(der.certificate(der.common_name(value), der.name())))
                texts.append(f"subject: CN={shown(value)}")
                value = b""
            value += item or b""
        path = self.file("bundle", b"".join(certificates))
        lines = self.names("--round-trip", path).splitlines()
        self.assertEqual(lines[:-1:2], texts)
        self.assertEqual(lines[-1], f"{2 * len(texts)} names, {2 * len(texts)} round trips hold, 0 failures")

    def test_every_character_of_the_basic_plane_and_the_ends_of_the_others(self):
        codes = [code for code in range(0x10000) if not 0xD800 <= code <= 0xDFFF]
        codes += [0x10000 * plane + low for plane in range(1, 17) for low in (0, 1, 0xFFFE, 0xFFFF)]
        self.check_many(chr(code).encode() for code in codes)

    def test_every_pair_of_bytes(self):
        self.check_many(bytes([first, second]) + b"a" for first in range(256) for second in range(256))

    def test_every_longer_sequence_at_the_edges_of_utf8(self):
        firsts = [0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF]
        others = [0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0]
        self.check_many(
            bytes([a, b, c, d]) + b"a" for a in firsts for b in others for c in others for d in others
        )

    def test_a_name_that_has_no_text_is_an_error_and_the_other_one_is_shown(self):
        cases = {
            "letter in NumericString": (der.NUMERIC_STRING, b"12a"),
            "backslash position of T61String": (der.T61_STRING, b"\x5c"),
            "odd BMPString": (der.BMP_STRING, b"\0a\0"),
            "surrogate in BMPString": (der.BMP_STRING, b"\xd8\x00\xdc\x00"),
            "empty BMPString": (der.BMP_STRING, b""),
        }
        for name, (tag, content) in cases.items():
            with self.subTest(name):
                bad = der.name(der.attribute(der.ORGANIZATION, der.UTF8_STRING, b"o"),
                               der.attribute(der.COMMON_NAME, tag, content))
                path = self.file("a", der.certificate(bad, der.common_name("i")))
                problem = "subject is malformed or has text that its string type does not allow"
                for order in "as-encoded", "reversed":
                    status, out, errors = run("cert", "--order", order, path)
                    self.assertEqual(errors, [f"derkit: {path}: {problem}"])
                    self.assertEqual((status, names_only(out.decode())), (1, "issuer: CN=i\n"))
                status, out, _ = run("cert", "--json", path)
                self.assertEqual((status, names_of_object(out)), (1, {"file": str(path), "index": 1, "issuer": "CN=i"}))

    def test_file_names_and_arguments_are_shown_safely_too(self):
        name = "a\x1b[2J\nderkit: b: \u202e"
        self.assertEqual(self.fails("cert", name),
                         "derkit: a\\1B[2J\\0Aderkit: b: \\E2\\80\\AE: No such file or directory")
        self.assertIn("\\1B", self.fails("\x1b", status=2))
        path = self.file(name, der.certificate(der.common_name("1")))
        lines = self.names(path, path).splitlines()
        self.assertEqual(len(lines), 4)
        self.assertIsNone(NOT_SHOWN.search("".join(lines)))
        self.assertIn("\\0A", json.loads(self.succeeds("cert", "--json", path))["file"])
        label = self.file("label", pem(b"", "\x1b[2J"))
        self.assertIn("\\1B[2J", self.fails("cert", label))


class RoundTrips(ToolTest):
    def test_names_are_counted_last(self):
        bundle = b"".join(pem(der.certificate(der.common_name(str(i)))) for i in range(3))
        path = self.file("bundle", bundle)
        lines = self.names("--round-trip", path, path).splitlines()
        self.assertEqual(len(lines), 13)
        self.assertEqual(lines[-1], "12 names, 12 round trips hold, 0 failures")

    def test_the_order_that_is_shown_makes_no_difference(self):
        name = der.name(
            [der.attribute(der.COUNTRY, der.PRINTABLE_STRING, b"RU"), der.attribute(der.ORGANIZATION, der.UTF8_STRING, b"")],
            der.attribute(der.COMMON_NAME, der.VISIBLE_STRING, b"a"),
        )
        path = self.file("a", der.certificate(name))
        for order, text in [("as-encoded", "C=RU+O=,CN=#1A0161"), ("reversed", "CN=#1A0161,C=RU+O=")]:
            lines = self.names("--round-trip", "--order", order, path).splitlines()
            self.assertEqual(lines, [f"subject: {text}", f"issuer: {text}", "2 names, 2 round trips hold, 0 failures"])

    def check_failing(self, subject, *options):
        path = self.file("a", der.certificate(subject, der.common_name("i")))
        status, out, errors = run("cert", "--round-trip", *options, path)
        self.assertEqual((status, errors), (1, [f"derkit: {path}: subject does not come back from its text"]))
        self.assertEqual(out.decode().splitlines()[-1], "2 names, 1 round trips hold, 1 failures")
        status, out, _ = run("cert", "--round-trip", "--json", *options, path)
        self.assertEqual(json.loads(out.splitlines()[-1]), {"names": 2, "round_trips": 1, "failures": 1})

    def test_bytes_behind_a_value_do_not_come_back(self):
        self.check_failing(der.name(der.attribute(der.COMMON_NAME, der.VISIBLE_STRING, b"a", behind=b"\x05\x00")))

    def test_a_missing_value_does_not_come_back(self):
        attribute = der.element(der.SEQUENCE, der.element(der.OBJECT_IDENTIFIER, der.COMMON_NAME))
        self.check_failing(der.name(attribute))

    def test_a_type_that_shares_its_short_name_does_not_come_back(self):
        private = bytes.fromhex("2B06010401868D1F01")
        oid_map = self.file("map", b"1.3.6.1.4.1.99999.1 = CN\n")
        self.check_failing(der.name(der.attribute(private, der.UTF8_STRING, b"x")), "--oid-map", oid_map)

    def test_a_padded_type_does_not_come_back(self):
        # 2.5.4.3 with a leading 80 in the last but one arc, which DER forbids: no map knows it, its text does
        self.check_failing(der.name(der.attribute(bytes.fromhex("55800403"), der.UTF8_STRING, b"x")))

    def test_a_name_without_text_counts_as_a_failure(self):
        path = self.file("a", der.certificate(der.name(der.attribute(der.COMMON_NAME, der.NUMERIC_STRING, b"x"))))
        status, out, errors = run("cert", "--round-trip", path)
        shown_names = names_only(out.decode())
        self.assertEqual((status, shown_names, len(errors)), (1, "2 names, 0 round trips hold, 2 failures\n", 2))


class BadFiles(ToolTest):
    good = der.certificate(der.common_name("1"))

    def test_each_bad_file_is_one_line_and_the_others_go_on(self):
        good = self.file("good", self.good)
        bad = {
            self.folder / "missing": "No such file or directory",
            self.folder: "Is a directory",
            self.file("empty", b""): "is empty",
            self.file("garbage", b"\xff\x00garbage"): "neither PEM nor DER",
            self.file("text", b"no certificate\n"): "neither PEM nor DER",
            self.file("cut", self.good[:-1]): "the certificate is cut short",
            self.file("other", der.element(der.SEQUENCE)): "not a certificate: tbsCertificate is missing or malformed",
        }
        arguments = [argument for path in bad for argument in (path, good)]
        status, out, errors = run("cert", *arguments)
        self.assertEqual(errors, [f"derkit: {path}: {problem}" for path, problem in bad.items()])
        self.assertEqual((status, names_only(out.decode())), (1, f"{good}: subject: CN=1\n{good}: issuer: CN=1\n" * len(bad)))

    def test_the_first_field_that_is_missing_is_named(self):
        nothing = der.element(der.SEQUENCE)
        names = ["serialNumber", "signature", "issuer", "validity", "subject", "subjectPublicKeyInfo"]
        values = [b"\x02\x01\x01", nothing, nothing, nothing, nothing, nothing]
        for i, name in enumerate(names):
            tbs = der.element(der.SEQUENCE, *values[:i])
            path = self.file("a", der.element(der.SEQUENCE, tbs, nothing, b"\x03\x01\x00"))
            self.assertEqual(self.fails("cert", path), f"derkit: {path}: not a certificate: {name} is missing or malformed")
        tbs = der.element(der.SEQUENCE, *values)
        for parts, name in [([tbs], "signatureAlgorithm"), ([tbs, nothing], "signatureValue")]:
            path = self.file("a", der.element(der.SEQUENCE, *parts))
            self.assertEqual(self.fails("cert", path), f"derkit: {path}: not a certificate: {name} is missing or malformed")

    def test_a_certificate_request_is_not_a_certificate(self):
        request = openssl(
            *["req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "/dev/null"],
            *["-subj", "/CN=x", "-outform", "DER"],
        )
        self.assertIn("not a certificate", self.fails("cert", self.file("a", request)))

    def test_every_prefix_of_a_certificate_is_refused(self):
        paths = [self.file(f"prefix{size}", self.good[:size]) for size in range(len(self.good))]
        status, out, errors = run("cert", *paths)
        self.assertEqual((status, out), (1, b""))
        self.assertEqual([line.split(": ")[1] for line in errors], list(map(str, paths)))

    def test_damage_to_any_byte_is_survived(self):
        for value in 0x00, 0x7F, 0x80, 0x84, 0xFF:
            paths = []
            for i in range(len(self.good)):
                data = bytearray(self.good)
                data[i] = value
                paths.append(self.file(f"damaged{i}", data))
            status, _, errors = run("cert", "--round-trip", *paths)
            self.assertEqual(status, 1)
            self.assertTrue(all(line.startswith("derkit: ") for line in errors))

    def test_bytes_behind_a_certificate_are_warned_about(self):
        path = self.file("a", self.good + b"\n\0x")
        block = self.file("b", pem(self.good + b"\0"))
        status, out, errors = run("cert", path)
        self.assertEqual(errors, [f"derkit: {path}: warning: 3 bytes behind the certificate are not looked at"])
        self.assertEqual((status, names_only(out.decode())), (0, "subject: CN=1\nissuer: CN=1\n"))
        self.assertEqual(
            run("cert", block)[2],
            [f"derkit: {block}: certificate 1 (line 1): warning: 1 bytes behind the certificate are not looked at"],
        )

    def test_a_length_that_wraps_is_refused(self):
        path = self.file("a", bytes.fromhex("3084FFFFFFFB") + self.good)
        self.assertIn("not a certificate", self.fails("cert", path))

    def test_an_input_that_never_ends_is_given_up(self):
        self.assertEqual(self.fails("cert", "/dev/zero"), "derkit: /dev/zero: larger than 256 MiB")

    def test_a_map_that_cannot_be_read_stops_the_command(self):
        good = self.file("good", self.good)
        missing = self.folder / "missing"
        expected = f"derkit: {missing}: No such file or directory"
        for arguments in ["cert", good], ["dn", "CN=x"], ["oid", "CN"]:
            self.assertEqual(self.fails(*arguments, "--oid-map", missing), expected)


class BigInputs(ToolTest):
    """All of these would take minutes if anything were quadratic."""

    def test_a_bundle_of_many_certificates(self):
        count = 20000
        blocks = (pem(der.certificate(der.common_name(str(i)))) for i in range(count))
        path = self.file("bundle", b"".join(blocks))
        lines = self.names("--round-trip", path).splitlines()
        self.assertEqual(len(lines), 2 * count + 1)
        self.assertEqual(lines[-1], f"{2 * count} names, {2 * count} round trips hold, 0 failures")

    def test_a_name_of_many_rdns(self):
        count = 40000  # no zero octet in the length of such a name: those need not come back
        rdns = [der.attribute(der.COMMON_NAME, der.UTF8_STRING, str(i).encode()) for i in range(count)]
        path = self.file("a", der.certificate(der.name(*rdns), der.common_name("i")))
        lines = self.succeeds("cert", "--round-trip", "--order", "reversed", path).splitlines()
        self.assertEqual(lines[0], "subject: " + ",".join(f"CN={i}" for i in reversed(range(count))))
        self.assertEqual(lines[-1], "2 names, 2 round trips hold, 0 failures")

    def test_many_lines_that_are_no_blocks(self):
        text = b"-----BEGIN X-----\n" * 300000 + pem(der.certificate(der.common_name("1")))
        self.assertEqual(self.names("-", stdin=text), "subject: CN=1\nissuer: CN=1\n")


class DnCommand(ToolTest):
    def test_the_text_is_normalised(self):
        cases = {
            "": "",
            "cn=a , 2.5.4.10=b": "CN=a ,O=b",
            'CN="a,b"+OU=c': "CN=a\\,b+OU=c",
            "S=x,CN=#0C0161": "ST=x,CN=a",
            "CN=\\D0\\98": "CN=И",
            "CN=a\\1B[0m\\00\\E2\\80\\AE": "CN=a\\1B[0m\\00\\E2\\80\\AE",
            "CN=\u202e": "CN=\\E2\\80\\AE",
        }
        for text, normalised in cases.items():
            self.assertEqual(self.succeeds("dn", text), normalised + "\n")

    def test_der_and_hex_are_the_encoded_name(self):
        # PrintableString, IA5String, UTF8String by the characters of the value
        cases = {
            "": "3000",
            "CN=abc": "300E310C300A06035504031303616263",
            "CN=a_b": "300E310C300A06035504031603615F62",
            "CN=я": "300D310B300906035504030C02D18F",
            "C=RU,CN=x": "3019310B3009060355040613025255310A30080603550403130178",
        }
        for text, expected in cases.items():
            self.assertEqual(self.succeeds("dn", "--hex", text), expected + "\n")
            self.assertEqual(run("dn", "--der", text), (0, bytes.fromhex(expected), []))

    def test_der_is_accepted_by_openssl(self):
        out = run("dn", "--der", "C=RU,O=Пример,CN=a_b")[1]
        dump = openssl("asn1parse", "-inform", "DER", stdin=out).decode()
        for part in "PRINTABLESTRING   :RU", "UTF8STRING        :Пример", "IA5STRING         :a_b":
            self.assertIn(part, dump)

    def test_get_gives_the_value_as_it_is_written(self):
        text = "CN=a\\,b\\00c,O=x,O=y"
        self.assertEqual(self.succeeds("dn", "--get", "CN", text), "a\\,b\\00c\n")
        self.assertEqual(self.succeeds("dn", "--get", "O", text), "x\n")
        self.assertEqual(self.succeeds("dn", "--get", "O", "--reverse", text), "y\n")
        self.assertEqual(self.succeeds("dn", "--get", "C", "C=,CN=x"), "\n")
        self.assertEqual(self.fails("dn", "--get", "OU", text), f"derkit: {text}: has no attribute OU")

    def test_reverse_turns_the_rdns_around_before_all_else(self):
        self.assertEqual(self.succeeds("dn", "--reverse", "CN=a+OU=b, O=c\\,d,C=RU"), "C=RU,O=c\\,d,CN=a+OU=b\n")
        self.assertEqual(self.succeeds("dn", "--reverse", "--hex", "CN=x,C=RU"), self.succeeds("dn", "--hex", "C=RU,CN=x"))

    def test_json_holds_text_and_der(self):
        self.assertEqual(json.loads(self.succeeds("dn", "--json", "cn=abc")),
                         {"dn": "CN=abc", "der": "300E310C300A06035504031303616263"})
        self.assertEqual(json.loads(self.succeeds("dn", "--json", "--get", "O", "CN=abc,O=\\1B"))["value"], "\\1B")

    def test_text_that_is_no_name_says_why(self):
        for text in "CN", "CN=x,", "=x", 'CN="x', "CN =x y, ":
            self.assertEqual(self.fails("dn", text), f"derkit: {text}: does not parse as a distinguished name")
        for text in "NOSUCHNAME=x", "CN=a#b", "CN=#0C", "3.1=x", "CN=a\\zb":
            self.assertEqual(self.fails("dn", text),
                             f"derkit: {text}: has a type that is unknown or a value that is malformed")

    def test_an_oid_map_names_types_in_both_directions(self):
        oid_map = self.file("map", b"1.3.6.1.4.1.99999.1 = mine, My own\n")
        self.assertEqual(self.succeeds("dn", "--oid-map", oid_map, "1.3.6.1.4.1.99999.1=x,cn=y"), "MINE=x,CN=y\n")
        self.assertEqual(self.succeeds("dn", "--oid-map", oid_map, "--hex", "Mine=x"),
                         self.succeeds("dn", "--hex", "1.3.6.1.4.1.99999.1=x"))


class OidCommand(ToolTest):
    CN = {"oid": "2.5.4.3", "der": "550403", "short_name": "CN", "long_name": "commonName"}

    def test_dotted_text_short_name_and_hex_find_the_same(self):
        for text in "2.5.4.3", "2.005.4.3", "CN", "cn", "550403", "55:04:03", "55 04 03", " 5504 03 ":
            self.assertEqual(fields(self.succeeds("oid", text)), self.CN)
            self.assertEqual(json.loads(self.succeeds("oid", "--json", text)), self.CN)

    def test_a_short_name_comes_before_hex(self):
        self.assertEqual(fields(self.succeeds("oid", "DC"))["der"], "0992268993F22C640119")

    def test_an_algorithm_has_its_name(self):
        self.assertEqual(
            fields(self.succeeds("oid", "2A864886F70D01010B")),
            {"oid": "1.2.840.113549.1.1.11", "der": "2A864886F70D01010B", "algorithm": "sha256RSA"},
        )

    def test_an_unknown_oid_has_no_names(self):
        self.assertEqual(fields(self.succeeds("oid", "1.3.6.1.4.1.99999.1")),
                         {"oid": "1.3.6.1.4.1.99999.1", "der": "2B06010401868D1F01"})

    def test_der_agrees_with_openssl(self):
        for oid in "1.2.643.7.1.1.3.2", "2.16.840.1.101.3.4.2.1", "0.9.2342.19200300.100.1.25", "1.2.4294967295":
            encoded = self.folder / "oid.der"
            openssl("asn1parse", "-genstr", "OID:" + oid, "-noout", "-out", str(encoded))
            self.assertEqual(fields(self.succeeds("oid", oid))["der"], encoded.read_bytes()[2:].hex().upper())

    def test_text_that_is_no_oid(self):
        for text in "NOSUCHNAME", "2.5.", "3.1", "", "550", "2A86", "zz", "2.4294967296":
            self.assertEqual(
                self.fails("oid", "--", text),
                f"derkit: {text}: neither a dotted OID, nor a known short name, nor the hexadecimal content of an OID",
            )

    def test_a_hostile_map_is_shown_safely(self):
        oid_map = self.file("map", b"1.2.3 = a\x1b, long\x1b[2J\xff name\n")
        self.assertEqual(fields(self.succeeds("oid", "--oid-map", oid_map, "1.2.3")),
                         {"oid": "1.2.3", "der": "2A03", "short_name": "A\\1B", "long_name": "long\\1B[2J\\FF name"})


class AlgCommand(ToolTest):
    # RFC 8017 9.2, note 1
    PREFIXES = {
        "MD2": "3020300c06082a864886f70d020205000410",
        "MD5": "3020300c06082a864886f70d020505000410",
        "SHA1": "3021300906052b0e03021a05000414",
        "SHA224": "302d300d06096086480165030402040500041c",
        "SHA256": "3031300d060960864801650304020105000420",
        "SHA384": "3041300d060960864801650304020205000430",
        "SHA512": "3051300d060960864801650304020305000440",
    }
    # RFC 7427 A
    IKE = {
        "sha1RSA": "300d06092a864886f70d0101050500",
        "sha256RSA": "300d06092a864886f70d01010b0500",
        "sha384RSA": "300d06092a864886f70d01010c0500",
        "sha512RSA": "300d06092a864886f70d01010d0500",
        "sha1DSA": "300906072a8648ce380403",
        "sha1RSASSA-PSS": "300d06092a864886f70d01010a3000",
    }

    def test_name_code_and_oid_find_the_same(self):
        expected = {
            "code": "0x00040001",
            "name": "sha256RSA",
            "oid": "1.2.840.113549.1.1.11",
            "ike_algorithm_identifier": "300D06092A864886F70D01010B0500",
        }
        for text in "sha256RSA", "SHA256rsa", "0x00040001", "0X40001", "262145", "1.2.840.113549.1.1.11":
            self.assertEqual(fields(self.succeeds("alg", text)), expected)
            self.assertEqual(json.loads(self.succeeds("alg", "--json", text)), expected)

    def test_a_hash_has_the_bytes_in_front_of_its_digest(self):
        for name, prefix in self.PREFIXES.items():
            got = json.loads(self.succeeds("alg", "--json", name))
            self.assertEqual(got["digest_info_prefix"], prefix.upper())
            self.assertEqual(got["digest_size"], int(prefix[-2:], 16))
            self.assertNotIn("ike_algorithm_identifier", got)

    def test_gost_hashes_have_digests_of_their_own_size(self):
        # RFC 5831, RFC 6986: 256 bits, 256 and 512 bits; the prefix ends with an OCTET STRING of that size
        for name, size in [("GOST 34.11-94", 32), ("GOST 34.11-94 (CPRO)", 32), ("GOST 34.11-94 (QEV)", 32),
                           ("GOST 34.11-2012 256", 32), ("GOST 34.11-2012 512", 64)]:
            got = json.loads(self.succeeds("alg", "--json", name))
            prefix = bytes.fromhex(got["digest_info_prefix"])
            self.assertEqual((got["digest_size"], prefix[-2:]), (size, bytes([4, size])))
            self.assertEqual(prefix[1], len(prefix) - 2 + size)

    def test_a_signature_has_its_identifier_for_ike(self):
        for name, identifier in self.IKE.items():
            got = json.loads(self.succeeds("alg", "--json", name))
            self.assertEqual(got["ike_algorithm_identifier"], identifier.upper())
            self.assertNotIn("digest_info_prefix", got)

    def test_a_key_has_its_oid_alone(self):
        self.assertEqual(fields(self.succeeds("alg", "RSA")),
                         {"code": "0x00000001", "name": "RSA", "oid": "1.2.840.113549.1.1.1"})
        self.assertEqual(fields(self.succeeds("alg", "2KEY 3DES")), {"code": "0x0000000B", "name": "2KEY 3DES"})

    def test_text_that_is_no_algorithm(self):
        for text in "NOSUCHNAME", "0", "0x", "0xFFFFFFFF", "4294967297", "1 ", "-1", "2.5.4.3", "":
            self.assertEqual(self.fails("alg", "--", text),
                             f"derkit: {text}: neither the name, nor the code, nor the OID of a known algorithm")


class Outputs(ToolTest):
    def commands(self):
        path = self.file("good", der.certificate(der.common_name("1")))
        return [
            ["cert", path], ["cert", "--json", path], ["cert", "--round-trip", path], ["dn", "CN=x"],
            ["dn", "--der", "CN=x"], ["oid", "CN"], ["alg", "RSA"], ["--help"], ["cert", "--help"], ["--version"],
        ]

    def test_a_full_disk_is_an_error(self):
        for arguments in self.commands():
            with open("/dev/full", "wb") as full:
                status, _, errors = run(*arguments, stdout=full)
            self.assertEqual((status, errors), (1, ["derkit: standard output: No space left on device"]), arguments)

    def test_a_closed_pipe_is_a_quiet_error(self):
        for arguments in self.commands():
            reader, writer = os.pipe()
            os.close(reader)
            status, _, errors = run(*arguments, stdout=writer)
            os.close(writer)
            self.assertEqual((status, errors), (1, []), arguments)

    def test_the_work_ends_with_the_output(self):
        path = self.file("good", der.certificate(der.common_name("1")))
        with open("/dev/full", "wb") as full:
            status, _, errors = run("cert", path, self.folder / "missing", stdout=full)
        self.assertEqual((status, errors), (1, ["derkit: standard output: No space left on device"]))

    def test_objects_before_an_error_are_out_before_its_message(self):
        path = self.file("good", der.certificate(der.common_name("1")))
        done = subprocess.run([TOOL, "cert", path, "missing", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        lines = names_only(done.stdout.decode()).splitlines()
        self.assertEqual([line.split(": ")[1] for line in lines], ["subject", "issuer", "missing", "subject", "issuer"])


class Usage(ToolTest):
    def test_help_and_version_succeed(self):
        for arguments in ["--help"], ["-h"], ["cert", "--help"], ["dn", "--help"], ["oid", "-h"], ["alg", "--help"]:
            self.assertIn("Usage: derkit", self.succeeds(*arguments))
        self.assertRegex(self.succeeds("--version"), r"^derkit \d+\.\d+\.\d+\n$")

    def test_a_command_line_that_makes_no_sense(self):
        for arguments in [
            [], ["bogus"], ["--bogus"], ["cert"], ["dn"], ["oid"], ["alg"], ["dn", "CN=x", "CN=y"], ["cert", "--bogus", "x"],
            ["cert", "--order", "sideways", "x"], ["cert", "--oid-map"], ["dn", "--der", "--hex", "CN=x"],
            ["dn", "--der", "--json", "CN=x"], ["dn", "--hex", "--json", "CN=x"], ["dn", "--der", "--get", "CN", "CN=x"],
            ["alg", "--oid-map", "x", "RSA"],
        ]:
            self.assertTrue(self.fails(*arguments, status=2).startswith("derkit: usage: "))

    def test_two_hyphens_end_the_options(self):
        self.assertEqual(self.fails("dn", "--", "--x"), "derkit: --x: does not parse as a distinguished name")


class ExampleMap(ToolTest):
    # From X.520, RFC 2985, the EV guidelines of the CA/Browser Forum and the Russian order on certificate forms.
    NAMES = {
        "INN": "1.2.643.3.131.1.1",
        "OGRN": "1.2.643.100.1",
        "SNILS": "1.2.643.100.3",
        "INNLE": "1.2.643.100.4",
        "OGRNIP": "1.2.643.100.5",
        "SERIALNUMBER": "2.5.4.5",
        "DESCRIPTION": "2.5.4.13",
        "BUSINESSCATEGORY": "2.5.4.15",
        "POSTALADDRESS": "2.5.4.16",
        "POSTALCODE": "2.5.4.17",
        "POSTOFFICEBOX": "2.5.4.18",
        "PHYSICALDELIVERYOFFICENAME": "2.5.4.19",
        "X500UNIQUEIDENTIFIER": "2.5.4.45",
        "HOUSEIDENTIFIER": "2.5.4.51",
        "DMDNAME": "2.5.4.54",
        "ROLE": "2.5.4.72",
        "ORGANIZATIONIDENTIFIER": "2.5.4.97",
        "JURISDICTIONL": "1.3.6.1.4.1.311.60.2.1.1",
        "JURISDICTIONST": "1.3.6.1.4.1.311.60.2.1.2",
        "JURISDICTIONC": "1.3.6.1.4.1.311.60.2.1.3",
        "UNSTRUCTUREDNAME": "1.2.840.113549.1.9.2",
        "UNSTRUCTUREDADDRESS": "1.2.840.113549.1.9.8",
    }
    SECOND_NAMES = {
        "SURNAME": "SN",
        "TITLE": "T",
        "GIVENNAME": "GN",
        "G": "GN",
        "INITIALS": "I",
        "PSEUDONYM": "PS",
        "EMAILADDRESS": "E",
        "EMAIL": "E",
    }
    LINE = re.compile(r"([\d.]+) = (\w+), (\w+)")

    def lines(self):
        """(OID, short name, long name) of every line that is not a comment; all must have the plain form."""
        text = Path(EXAMPLE_MAP).read_text(encoding="ascii")
        return [self.LINE.fullmatch(line).groups() for line in text.splitlines() if line and line[0] != "#"]

    def test_its_names_are_found_and_printed(self):
        self.assertEqual({name: oid for oid, name, _ in self.lines() if name not in self.SECOND_NAMES}, self.NAMES)
        dn = ",".join(f"{name}=1" for name in self.NAMES)
        self.assertEqual(self.succeeds("dn", "--oid-map", EXAMPLE_MAP, dn), dn + "\n")
        dotted = ",".join(f"{oid}=1" for oid in self.NAMES.values())
        self.assertEqual(self.succeeds("dn", "--oid-map", EXAMPLE_MAP, dotted), dn + "\n")

    def test_second_names_are_read_and_the_first_is_printed(self):
        self.assertEqual(len(self.lines()), len(self.NAMES) + len(self.SECOND_NAMES))
        dn = ",".join(f"{name}=1" for name in self.SECOND_NAMES)
        printed = ",".join(f"{name}=1" for name in self.SECOND_NAMES.values())
        self.assertEqual(self.succeeds("dn", "--oid-map", EXAMPLE_MAP, dn), printed + "\n")

    def test_the_built_in_table_lacks_them(self):
        for name in [*self.NAMES, *self.SECOND_NAMES]:
            self.fails("dn", "--oid-map", "/dev/null", f"{name}=1")

    def test_openssl_gives_them_the_same_long_names(self):
        known = 0
        for oid, _, long_name in self.lines():
            name = openssl("asn1parse", "-genstr", "OID:" + oid).decode().rpartition(":")[2].strip()
            if name != oid:  # it has no name for some
                known += 1
                self.assertEqual(name.lower(), long_name.lower(), oid)
        self.assertGreater(known, 25)

    def test_a_certificate_with_them_by_openssl(self):
        subject = "/C=RU/INN=1/OGRN=2/SNILS=3/postalCode=4/serialNumber=5/businessCategory=6/organizationIdentifier=7"
        made = openssl(
            *["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "/dev/null"],
            *["-subj", subject, "-days", "1"],
        )
        out = self.succeeds("cert", "--oid-map", EXAMPLE_MAP, "--round-trip", self.file("a", made))
        self.assertEqual(
            out.splitlines()[0],
            "subject: C=RU,INN=1,OGRN=2,SNILS=3,POSTALCODE=4,SERIALNUMBER=5,BUSINESSCATEGORY=6,ORGANIZATIONIDENTIFIER=7",
        )
        self.assertTrue(out.endswith("\n2 names, 2 round trips hold, 0 failures\n"))


if __name__ == "__main__":
    unittest.main()
