#!/usr/bin/env python3
"""Tests of "derkit key": DERKIT_TOOL names the tool.

Keys are built by hand or made by openssl with the GOST engine; what openssl shows of them is what the tool must show.
"""

import base64
import fcntl
import json
import os
import pty
import select
import signal
import subprocess
import tempfile
import termios
import time
import unittest
from pathlib import Path

import der
from der import OCTET_STRING, octet_string, oid, sequence

TOOL = os.environ["DERKIT_TOOL"]
TIME_LIMIT = 60

GOST_2001 = "1.2.643.2.2.19"
GOST_2012_256 = "1.2.643.7.1.1.1.1"
GOST_2012_512 = "1.2.643.7.1.1.1.2"
CRYPTOPRO_A = "1.2.643.2.2.35.1"
DIGEST_CRYPTOPRO = "1.2.643.2.2.30.1"

INTEGER = 0x02
BIT_STRING = 0x03
NULL = bytes.fromhex("0500")
ATTRIBUTES = 0xA0
PUBLIC_KEY = 0x81

# No octet of them is zero, and the first one has its top bit clear.
KEY_32 = bytes(range(0x41, 0x61))
KEY_64 = bytes(range(0x41, 0x81))
MASK_32 = bytes(range(0xA1, 0xC1))
MASK_64 = bytes(range(0xA1, 0xE1))


def integer(content):
    return der.element(INTEGER, content)


def param_sets(*dotted):
    return sequence(*map(oid, dotted))


def plain_key(octets, algorithm=GOST_2001, parameters=param_sets(CRYPTOPRO_A, DIGEST_CRYPTOPRO), behind=b"", version=0):
    return sequence(
        integer(bytes([version])), sequence(oid(algorithm), parameters), octet_string(octets), behind
    )


def pem(data, label="PRIVATE KEY"):
    text = base64.b64encode(data).decode()
    lines = [text[i : i + 64] for i in range(0, len(text), 64)]
    return "\n".join([f"-----BEGIN {label}-----", *lines, f"-----END {label}-----", ""]).encode()


def der_of(pem_text):
    return base64.b64decode(b"".join(line for line in pem_text.splitlines() if not line.startswith(b"-----")))


def fields(lines):
    """The "key: value" lines of one object."""
    return dict(line.split(": ", 1) for line in lines.splitlines())


class KeyTest(unittest.TestCase):
    maxDiff = 4000

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def file(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return path

    def run_key(self, *arguments, stdin=b"", env=None):
        """Exit status, standard output and the lines of standard error; there is no terminal."""
        done = subprocess.run(
            [TOOL, "key", *map(str, arguments)],
            input=stdin,
            capture_output=True,
            timeout=TIME_LIMIT,
            start_new_session=True,
            env={**os.environ, **(env or {})},
        )
        return done.returncode, done.stdout.decode(), done.stderr.decode().splitlines()

    def shows(self, *arguments, **options):
        """The fields that a run shows which says nothing on standard error."""
        status, out, errors = self.run_key(*arguments, **options)
        self.assertEqual((status, errors), (0, []), arguments)
        return fields(out)

    def fails(self, *arguments, status=1, **options):
        """The one line on standard error of a run that shows nothing."""
        got, out, errors = self.run_key(*arguments, **options)
        self.assertEqual((got, out, len(errors)), (status, "", 1), (arguments, errors))
        return errors[0]

    def shows_and_fails(self, *arguments, **options):
        """The fields and the one line on standard error."""
        status, out, errors = self.run_key(*arguments, **options)
        self.assertEqual((status, len(errors)), (1, 1), (arguments, errors))
        return fields(out), errors[0]

    def assert_fields(self, got, **expected):
        """Fields of these values; None stands for a field that is not there."""
        self.assertEqual({name: got.get(name) for name in expected}, expected)


class Shapes(KeyTest):
    def check(self, algorithm, octets, shape, key, bits, readable, public_key="no"):
        path = self.file("key.der", plain_key(octets, algorithm))
        expected = {
            **{"shape": shape, "size": str(len(key)), "bits": str(bits)},
            **{"readable": readable, "public_key": public_key},
        }
        self.assert_fields(self.shows(path), **expected, key=None)
        self.assert_fields(self.shows(path, "--reveal"), **expected, key=key.hex().upper())

    def test_keys_of_256_bits(self):
        high = b"\xfe" + KEY_32[1:]
        point = octet_string(bytes(64))
        for algorithm in GOST_2001, GOST_2012_256:
            for octets, shape, key, readable, *public_key in [
                (octet_string(KEY_32), "OCTET STRING", KEY_32, "yes"),
                (octet_string(KEY_32 + MASK_32), "OCTET STRING, key and mask", KEY_32 + MASK_32, "yes"),
                (integer(KEY_32), "INTEGER", KEY_32, "no"),
                (integer(b"\0" + high), "INTEGER", b"\0" + high, "no"),
                (integer(high), "INTEGER", high, "no"),
                (integer(KEY_32[1:]), "INTEGER", KEY_32[1:], "no"),
                (KEY_32, "raw", KEY_32, "no"),
                (KEY_32 + MASK_32, "raw, key and mask", KEY_32 + MASK_32, "no"),
                (KEY_32 + MASK_64, "raw, key and 2 masks", KEY_32 + MASK_64, "no"),
                (sequence(octet_string(KEY_32), point), "SEQUENCE of OCTET STRING and public key", KEY_32, "no", "yes"),
                (
                    sequence(octet_string(KEY_32 + MASK_32), point),
                    "SEQUENCE of OCTET STRING and public key, key and mask",
                    KEY_32 + MASK_32,
                    "no",
                    "yes",
                ),
            ]:
                with self.subTest(algorithm=algorithm, octets=octets.hex()):
                    self.check(algorithm, octets, shape, key, 256, readable, *public_key)

    def test_keys_of_512_bits(self):
        high = b"\xfe" + KEY_64[1:]
        for octets, shape, key, readable, *public_key in [
            (octet_string(KEY_64), "OCTET STRING", KEY_64, "yes"),
            (integer(KEY_64), "INTEGER", KEY_64, "no"),
            (integer(b"\0" + high), "INTEGER", b"\0" + high, "no"),
            (KEY_64, "raw", KEY_64, "no"),
            (KEY_64 + MASK_64, "raw, key and mask", KEY_64 + MASK_64, "no"),
            (
                sequence(octet_string(KEY_64), octet_string(bytes(128))),
                "SEQUENCE of OCTET STRING and public key",
                KEY_64,
                "no",
                "yes",
            ),
        ]:
            with self.subTest(octets=octets.hex()):
                self.check(GOST_2012_512, octets, shape, key, 512, readable, *public_key)

    def test_octets_of_the_size_of_a_key_are_raw_even_when_they_look_like_der(self):
        for start in "0410", "041E", "021E", "301E041C":
            octets = bytes.fromhex(start) + KEY_32[len(start) // 2 :]
            with self.subTest(start=start):
                self.check(GOST_2001, octets, "raw", octets, 256, "no")

    def test_octets_that_are_no_key_are_shown_and_fail(self):
        for algorithm, octets, shape, size in [
            (GOST_2001, b"", "unknown", 0),
            (GOST_2001, KEY_32[1:], "unknown", 31),
            (GOST_2001, KEY_32 + b"x", "unknown", 33),
            (GOST_2012_512, KEY_32, "unknown", 32),
            (GOST_2001, octet_string(KEY_32)[:-1], "unknown", 33),
            (GOST_2001, sequence(octet_string(KEY_32)), "unknown", 36),
            (GOST_2001, sequence(integer(KEY_32), octet_string(bytes(64))), "unknown", 102),
            (GOST_2001, octet_string(b""), "OCTET STRING", 0),
            (GOST_2001, octet_string(KEY_32[:17]), "OCTET STRING", 17),
            (GOST_2012_512, octet_string(KEY_32), "OCTET STRING", 32),
            (GOST_2001, integer(b""), "INTEGER", 0),
            (GOST_2001, integer(bytes(33)), "INTEGER", 33),
            (GOST_2001, integer(KEY_64[:33]), "INTEGER", 33),
            (GOST_2001, integer(KEY_64), "INTEGER", 64),
        ]:
            with self.subTest(algorithm=algorithm, octets=octets.hex()):
                shown, error = self.shows_and_fails(self.file("key.der", plain_key(octets, algorithm)))
                self.assert_fields(shown, shape=shape, size=str(size), bits=None)
                self.assertIn(f"the {size} bytes of the key, shape {shape}, are no key of GOST R 34.10-20", error)

    def test_reveal_shows_octets_of_an_unknown_shape_as_they_stand(self):
        shown, _ = self.shows_and_fails("--reveal", self.file("key.der", plain_key(KEY_32[1:])))
        self.assertEqual(shown["key"], KEY_32[1:].hex().upper())

    def test_the_key_is_never_printed_without_reveal(self):
        for octets in octet_string(KEY_32), integer(KEY_32), KEY_32, KEY_32 + MASK_32, KEY_32[1:], KEY_32 + b"x":
            path = self.file("key.der", plain_key(octets))
            for options in [], ["--json"]:
                _, out, errors = self.run_key(path, *options)
                everything = (out + "".join(errors)).lower()
                for start in range(0, 31, 3):
                    part = KEY_32[start : start + 4]
                    self.assertNotIn(part.hex(), everything)
                    self.assertNotIn(part.decode().lower(), everything)


class Fields(KeyTest):
    def test_all_of_them_in_their_order(self):
        path = self.file("key.der", plain_key(octet_string(KEY_32)))
        status, out, errors = self.run_key(path, "--reveal")
        self.assertEqual((status, errors), (0, []))
        self.assertEqual(
            out,
            "form: PrivateKeyInfo\n"
            "family: GOST R 34.10-2001\n"
            "algorithm_oid: 1.2.643.2.2.19\n"
            "param_set: id-GostR3410-2001-CryptoPro-A-ParamSet\n"
            "param_set_oid: 1.2.643.2.2.35.1\n"
            "digest_param_set: id-GostR3411-94-CryptoProParamSet\n"
            "digest_param_set_oid: 1.2.643.2.2.30.1\n"
            "bits: 256\n"
            "shape: OCTET STRING\n"
            "size: 32\n"
            "attributes: no\n"
            "public_key: no\n"
            "readable: yes\n"
            f"key: {KEY_32.hex().upper()}\n",
        )

    def test_json_has_the_same_fields_behind_the_place(self):
        path = self.file("key.der", plain_key(octet_string(KEY_32)))
        status, out, errors = self.run_key(path, "--reveal", "--json")
        self.assertEqual((status, errors), (0, []))
        shown = json.loads(out)
        self.assertEqual((shown.pop("file"), shown.pop("index")), (str(path), 1))
        self.assertEqual((shown["bits"], shown["size"]), (256, 32))
        self.assertEqual({name: str(value) for name, value in shown.items()}, self.shows(path, "--reveal"))

    def test_families(self):
        for algorithm, family, octets in [
            (GOST_2001, "GOST R 34.10-2001", KEY_32),
            (GOST_2012_256, "GOST R 34.10-2012 256", KEY_32),
            (GOST_2012_512, "GOST R 34.10-2012 512", KEY_64),
            ("1.2.643.2.2.20", "GOST R 34.10-94", KEY_32),
            ("1.2.643.2.2.98", "GOST R 34.10-2001 key agreement", KEY_32),
            ("1.2.643.2.2.99", "GOST R 34.10-94 key agreement", KEY_32),
            ("1.2.643.7.1.1.6.1", "GOST R 34.10-2012 256 key agreement", KEY_32),
            ("1.2.643.7.1.1.6.2", "GOST R 34.10-2012 512 key agreement", KEY_64),
        ]:
            readable = "yes" if algorithm in (GOST_2001, GOST_2012_256, GOST_2012_512) else "no"
            shown = self.shows(self.file("key.der", plain_key(octet_string(octets), algorithm)))
            self.assert_fields(
                shown,
                family=family,
                algorithm_oid=algorithm,
                bits=str(8 * len(octets)),
                shape="OCTET STRING",
                readable=readable,
            )

    def test_other_algorithms_go_by_name_or_oid_and_their_octets_have_no_shape(self):
        p256 = "1.2.840.10045.3.1.7"
        for algorithm, parameters, family, param_set_oid in [
            ("1.2.840.113549.1.1.1", NULL, "RSA", None),
            ("1.2.840.10045.2.1", oid(p256), "1.2.840.10045.2.1", p256),
            ("1.3.101.112", b"", "1.3.101.112", None),
        ]:
            path = self.file("key.der", plain_key(octet_string(KEY_32), algorithm, parameters))
            expected = {
                **{"family": family, "algorithm_oid": algorithm, "param_set_oid": param_set_oid},
                **{"param_set": None, "bits": None, "shape": None, "size": "34", "readable": "no"},
            }
            self.assert_fields(self.shows(path), **expected, key=None)
            self.assert_fields(self.shows(path, "--reveal"), **expected, key=octet_string(KEY_32).hex().upper())

    def test_param_sets_by_their_places(self):
        names = "param_set_oid", "digest_param_set_oid", "encryption_param_set_oid"
        for parameters, oids in [
            (param_sets(CRYPTOPRO_A), [CRYPTOPRO_A]),
            (param_sets(CRYPTOPRO_A, DIGEST_CRYPTOPRO), [CRYPTOPRO_A, DIGEST_CRYPTOPRO]),
            (param_sets("1.2.3", "1.2.4", "1.2.5"), ["1.2.3", "1.2.4", "1.2.5"]),
            (param_sets("1.2.3", "1.2.4", "1.2.5", "1.2.6"), ["1.2.3", "1.2.4", "1.2.5"]),
            (oid(CRYPTOPRO_A), [CRYPTOPRO_A]),
            (sequence(), []),
            (sequence(integer(b"\x01")), []),
            (NULL, []),
            (b"", []),
        ]:
            with self.subTest(parameters=parameters.hex()):
                shown = self.shows(self.file("key.der", plain_key(octet_string(KEY_32), parameters=parameters)))
                self.assertEqual([shown[name] for name in names if name in shown], oids)

    def test_param_sets_without_a_known_name_go_by_oid_alone(self):
        path = self.file("key.der", plain_key(KEY_32, parameters=param_sets("1.2.643.2.2.35.99")))
        self.assert_fields(self.shows(path), param_set=None, param_set_oid="1.2.643.2.2.35.99")

    def test_param_sets_have_the_names_that_openssl_has(self):
        families = (
            *("1.2.643.2.2.30.", "1.2.643.2.2.31.", "1.2.643.2.2.32.", "1.2.643.2.2.33.", "1.2.643.2.2.35."),
            *("1.2.643.2.2.36.", "1.2.643.7.1.2.1.1.", "1.2.643.7.1.2.1.2.", "1.2.643.7.1.2.5.1."),
        )
        objects = subprocess.run(["openssl", "list", "-objects"], capture_output=True, check=True).stdout.decode()
        # "short name = OID" or "short name = long name, OID"
        rows = [line.split(" = ") for line in objects.splitlines() if " = " in line]
        names = {row[1].rsplit(", ")[-1]: row[0] for row in rows}
        names = {dotted: name for dotted, name in names.items() if dotted.startswith(families)}
        self.assertGreater(len(names), 30)
        # RFC 9215 has names of its own for the digests that stand for their parameters.
        names["1.2.643.7.1.1.2.2"] = "id-tc26-gost3411-12-256"
        names["1.2.643.7.1.1.2.3"] = "id-tc26-gost3411-12-512"
        keys = b"".join(pem(plain_key(KEY_32, parameters=param_sets(dotted))) for dotted in names)
        status, out, errors = self.run_key("--json", self.file("keys.pem", keys))
        self.assertEqual((status, errors), (0, []))
        shown = map(json.loads, out.splitlines())
        self.assertEqual({key["param_set_oid"]: key.get("param_set") for key in shown}, names)

    def test_attributes_and_public_key_are_told(self):
        attributes = der.element(ATTRIBUTES, der.attribute(bytes.fromhex("2A03"), der.UTF8_STRING, b"x"))
        public_key = der.element(PUBLIC_KEY, bytes(65))
        for behind, expected in [
            (b"", ("no", "no")),
            (attributes, ("yes", "no")),
            (der.element(ATTRIBUTES), ("yes", "no")),
            (public_key, ("no", "yes")),
            (der.element(0xA1, der.element(BIT_STRING, bytes(65))), ("no", "yes")),
            (attributes + public_key, ("yes", "yes")),
            (der.element(0x82, b"x") + public_key, ("no", "yes")),
        ]:
            for version in 0, 1:
                path = self.file("key.der", plain_key(octet_string(KEY_32), behind=behind, version=version))
                shown = self.shows(path)
                self.assertEqual((shown["attributes"], shown["public_key"]), expected)
                self.assertEqual((shown["shape"], shown["readable"]), ("OCTET STRING", "yes"))


class Inputs(KeyTest):
    key = plain_key(octet_string(KEY_32))

    def test_pem_der_and_standard_input_give_the_same(self):
        expected = self.shows(self.file("key.der", self.key))
        for data in self.key, pem(self.key), b"0 0 text\n" + pem(self.key), b"Bag Attributes\n" + pem(self.key):
            self.assertEqual(self.shows(self.file("key", data)), expected)
            self.assertEqual(self.shows("-", stdin=data), expected)

    def test_every_key_of_a_pem_file_is_shown_and_other_blocks_are_passed_over(self):
        text = pem(b"x", "CERTIFICATE") + pem(self.key) + pem(b"x", "EC PARAMETERS")
        text += pem(plain_key(KEY_64, GOST_2012_512))
        path = self.file("keys.pem", text)
        status, out, errors = self.run_key("--json", path)
        self.assertEqual((status, errors), (0, []))
        self.assertEqual(
            [(shown["file"], shown["index"], shown["bits"]) for shown in map(json.loads, out.splitlines())],
            [(str(path), 1, 256), (str(path), 2, 512)],
        )

    def test_a_bad_key_does_not_hide_the_others(self):
        text = pem(b"\x30\x00") + b"-----BEGIN PRIVATE KEY-----\n?\n-----END PRIVATE KEY-----\n" + pem(self.key)
        path = self.file("keys.pem", text)
        status, out, errors = self.run_key(path)
        self.assertEqual((status, fields(out)["shape"]), (1, "OCTET STRING"))
        self.assertEqual(
            errors,
            [
                f"derkit: {path}: key 1 (line 1): neither a PrivateKeyInfo nor an EncryptedPrivateKeyInfo, as PEM or DER",
                f"derkit: {path}: key 2 (line 4): not valid base64",
            ],
        )

    def test_bytes_behind_a_key_are_warned_of(self):
        path = self.file("key.der", self.key + b"\0\0\0")
        status, out, errors = self.run_key(path)
        self.assertEqual((status, fields(out)["readable"]), (0, "yes"))
        self.assertEqual(errors, [f"derkit: {path}: warning: 3 bytes behind the key are not looked at"])

    def test_files_without_a_key(self):
        neither = "neither a PrivateKeyInfo nor an EncryptedPrivateKeyInfo, as PEM or DER"
        for data, problem in [
            (b"", "is empty"),
            (b"hello", neither),
            (sequence(), neither),
            (sequence(octet_string(KEY_32)), neither),
            (pem(b"x", "CERTIFICATE"), "holds no PRIVATE KEY or ENCRYPTED PRIVATE KEY, but CERTIFICATE"),
            (pem(b"secret", "PRIVATE KEY").replace(b"\n", b""), neither),  # and nothing of what is in it
            (pem(b"x", "RSA PRIVATE KEY"), "holds no PRIVATE KEY or ENCRYPTED PRIVATE KEY, but RSA PRIVATE KEY"),
        ]:
            path = self.file("key", data)
            self.assertEqual(self.fails(path), f"derkit: {path}: {problem}")
        missing = self.folder / "missing"
        self.assertEqual(self.fails(missing), f"derkit: {missing}: No such file or directory")

    def test_missing_fields_are_named(self):
        version = integer(b"\0")
        algorithm = sequence(oid(GOST_2001), NULL)
        for data, field in [
            (sequence(version), "privateKeyAlgorithm"),
            (sequence(version, sequence()), "privateKeyAlgorithm"),
            (sequence(version, sequence(NULL)), "privateKeyAlgorithm"),
            (sequence(version, algorithm), "privateKey"),
            (sequence(version, algorithm, integer(KEY_32)), "privateKey"),
            (sequence(b"\x02\x05\0"), "version"),
        ]:
            path = self.file("key.der", data)
            self.assertEqual(
                self.fails(path), f"derkit: {path}: not a PrivateKeyInfo: {field} is missing or malformed"
            )
        for data in sequence(sequence()), sequence(sequence(oid("1.2.3"))), sequence(sequence(oid("1.2.3")), NULL):
            path = self.file("key.der", data)
            self.assertIn("not an EncryptedPrivateKeyInfo: a field is missing or malformed", self.fails(path))

    def test_no_beginning_of_a_key_is_one(self):
        for size in range(1, len(self.key)):
            self.fails("-", stdin=self.key[:size])


class EncryptedKeyTest(KeyTest):
    """Has keys made by openssl."""

    CONFIGURATION = """openssl_conf = openssl_init
[openssl_init]
engines = engines
[engines]
gost = gost
[gost]
engine_id = gost
default_algorithms = ALL
"""
    # What the library reads.
    PROFILE = {"CRYPT_PARAMS": "id-Gost28147-89-CryptoPro-A-ParamSet", "PBE_PARAMS": "md_gost94"}

    def openssl(self, *arguments, stdin=b"", **parameters):
        configuration = self.folder / "openssl.cnf"
        lines = [f"{name} = {value}\n" for name, value in {**self.PROFILE, **parameters}.items() if value]
        configuration.write_text(self.CONFIGURATION + "".join(lines))
        done = subprocess.run(
            ["openssl", *map(str, arguments)],
            input=stdin,
            capture_output=True,
            check=True,
            timeout=TIME_LIMIT,
            env={**os.environ, "OPENSSL_CONF": str(configuration)},
        )
        return done.stdout

    def make_key(self, algorithm="gost2001", param_set="A", **parameters):
        return self.openssl("genpkey", "-algorithm", algorithm, "-pkeyopt", "paramset:" + param_set, **parameters)

    def encrypt(self, key, password="secret", *options, **parameters):
        """With the cipher that the library reads unless options name another one."""
        options = options or ["-v2", "gost89"]
        password_file = self.file("password for openssl", password.encode() + b"\n")
        return self.openssl("pkcs8", "-topk8", *options, "-passout", f"file:{password_file}", stdin=key, **parameters)

    def octets_of(self, key):
        """The key as openssl prints it, in the order of octets in which it is kept."""
        text = self.openssl("pkey", "-noout", "-text", stdin=key).decode()
        number = text.splitlines()[0].removeprefix("Private key: ")
        return bytes.fromhex(number.rjust(2 * (64 if len(number) > 64 else 32), "0"))[::-1]

    def password_file(self, password):
        return ["--password-file", self.file("password", password.encode() + b"\n")]


class KeysByOpenssl(EncryptedKeyTest):
    KEYS = [
        ("gost2001", "A", "GOST R 34.10-2001", "id-GostR3410-2001-CryptoPro-A-ParamSet"),
        ("gost2001", "XA", "GOST R 34.10-2001", "id-GostR3410-2001-CryptoPro-XchA-ParamSet"),
        ("gost2012_256", "TCA", "GOST R 34.10-2012 256", "id-tc26-gost-3410-2012-256-paramSetA"),
        ("gost2012_256", "B", "GOST R 34.10-2012 256", "id-GostR3410-2001-CryptoPro-B-ParamSet"),
        ("gost2012_512", "A", "GOST R 34.10-2012 512", "id-tc26-gost-3410-2012-512-paramSetA"),
        ("gost2012_512", "C", "GOST R 34.10-2012 512", "id-tc26-gost-3410-2012-512-paramSetC"),
    ]

    def test_keys_are_those_that_openssl_shows(self):
        for algorithm, param_set, family, name in self.KEYS:
            for pk_format, shape, readable in [(None, "raw", "no"), ("LEGACY_PK_WRAP", "OCTET STRING", "yes")]:
                with self.subTest(algorithm=algorithm, param_set=param_set, shape=shape):
                    key = self.make_key(algorithm, param_set, GOST_PK_FORMAT=pk_format)
                    octets = self.octets_of(key)
                    expected = {
                        **{"family": family, "param_set": name, "shape": shape, "readable": readable},
                        **{"bits": str(8 * len(octets)), "key": octets.hex().upper()},
                    }
                    self.assert_fields(self.shows("--reveal", self.file("key.pem", key)), **expected)
                    encrypted = self.file("encrypted.pem", self.encrypt(key, GOST_PK_FORMAT=pk_format))
                    password = self.password_file("secret")
                    self.assert_fields(self.shows("--reveal", encrypted, *password), **expected)

    def test_the_outside_of_an_encrypted_key_needs_no_password(self):
        key = self.encrypt(self.make_key())
        for data in key, der_of(key):
            path = self.file("key", data)
            status, out, errors = self.run_key(path, "--reveal")
            self.assertEqual((status, errors), (0, []))
            self.assertEqual(
                out,
                "form: EncryptedPrivateKeyInfo\n"
                "scheme: PBES2\n"
                "scheme_oid: 1.2.840.113549.1.5.13\n"
                "kdf: PBKDF2\n"
                "kdf_oid: 1.2.840.113549.1.5.12\n"
                "prf: HMAC GOST R 34.11-94\n"
                "prf_oid: 1.2.643.2.2.10\n"
                "salt_size: 8\n"
                "iterations: 2048\n"
                "cipher: GOST 28147-89\n"
                "cipher_oid: 1.2.643.2.2.21\n"
                "cipher_param_set: id-Gost28147-89-CryptoPro-A-ParamSet\n"
                "cipher_param_set_oid: 1.2.643.2.2.31.1\n"
                "iv_size: 8\n"
                "ciphertext_size: 69\n",
            )

    def test_with_the_password_the_key_follows_the_outside(self):
        key = self.make_key()
        plain = self.shows(self.file("plain.pem", key))
        path = self.file("key.pem", self.encrypt(key, "secret", "-v2", "gost89", "-iter", "3000"))
        shown = self.shows(path, *self.password_file("secret"))
        self.assert_fields(shown, form="EncryptedPrivateKeyInfo", iterations="3000", key=None)
        del plain["form"]
        self.assertEqual(list(plain.items()), list(shown.items())[-len(plain) :])
        status, out, errors = self.run_key(path, "--json", *self.password_file("secret"))
        self.assertEqual((status, errors), (0, []))
        as_json = json.loads(out)
        self.assertEqual((as_json.pop("file"), as_json.pop("index")), (str(path), 1))
        self.assertEqual({name: str(value) for name, value in as_json.items()}, shown)

    def test_the_decrypted_key_is_never_printed_without_reveal(self):
        key = self.make_key()
        octets = self.octets_of(key).hex().upper()
        path = self.file("key.pem", self.encrypt(key))
        for options in [], ["--json"]:
            _, out, errors = self.run_key(path, *options, *self.password_file("secret"))
            everything = (out + "".join(errors)).upper()
            for start in range(0, len(octets) - 8, 2):
                self.assertNotIn(octets[start : start + 8], everything)

    def test_a_decrypted_key_that_is_none_fails_like_a_plain_one(self):
        key = bytearray(der_of(self.encrypt(pem(plain_key(KEY_32)))))
        # In CFB mode a changed bit changes the same bit of the plaintext, and the next block as a whole. Here that is
        # the length of privateKey, which stands behind 36 octets and in front of the key itself: 32 becomes 31.
        key[-69 + 36] ^= 32 ^ 31
        path = self.file("key.der", bytes(key))
        shown, error = self.shows_and_fails(path, *self.password_file("secret"))
        self.assert_fields(shown, family="GOST R 34.10-2001", shape="unknown", size="31", readable="no")
        self.assertIn("the 31 bytes of the key, shape unknown, are no key of GOST R 34.10-2001", error)

    def test_passwords_of_any_characters(self):
        key = self.make_key()
        for password in "пароль", "a b\t'\"", "x" * 200:
            path = self.file("key.pem", self.encrypt(key, password))
            self.assert_fields(self.shows(path, *self.password_file(password)), family="GOST R 34.10-2001")

    def test_the_same_password_opens_every_key_of_a_file(self):
        text = self.encrypt(self.make_key()) + self.encrypt(self.make_key("gost2012_512"))
        path = self.file("keys.pem", text)
        status, out, errors = self.run_key("--json", path, "--password-stdin", stdin=b"secret\n")
        self.assertEqual((status, errors), (0, []))
        self.assertEqual([json.loads(line)["bits"] for line in out.splitlines()], [256, 512])

    def test_a_plain_key_takes_no_password(self):
        path = self.file("key.pem", self.make_key())
        self.assert_fields(self.shows(path, "--password-file", "/nonexistent"), shape="raw")


class Declined(EncryptedKeyTest):
    """What cannot be decrypted here, whatever the password, is shown from the outside and fails."""

    def declines(self, data, problem, **expected):
        path = self.file("key", data)
        for password in [], ["--password-file", "/nonexistent"]:
            shown, error = self.shows_and_fails(path, *password)
            self.assertRegex(error, problem)
            self.assert_fields(shown, form="EncryptedPrivateKeyInfo", family=None, **expected)

    def test_other_digests_of_the_key_derivation(self):
        key = self.make_key()
        for digest, dotted, bits in [
            ("md_gost12_256", "1.2.643.7.1.1.4.1", "256"),
            ("md_gost12_512", "1.2.643.7.1.1.4.2", "512"),
        ]:
            encrypted = self.encrypt(key, PBE_PARAMS=digest)
            name = f"HMAC GOST R 34.11-2012 {bits}"
            self.declines(encrypted, f"{name} .*only HMAC GOST R 34.11-94 is read", prf=name, prf_oid=dotted)
        encrypted = self.encrypt(key, "secret", "-v2", "gost89", "-v2prf", "hmacWithSHA256")
        self.declines(encrypted, "HMAC SHA-256 .*only HMAC GOST R 34.11-94 is read", prf="HMAC SHA-256")

    def test_other_ciphers(self):
        key = self.make_key()
        for cipher, name, dotted in [
            ("aes-256-cbc", "AES-256-CBC", "2.16.840.1.101.3.4.1.42"),
            ("kuznyechik-ctr-acpkm", "Kuznyechik CTR-ACPKM", "1.2.643.7.1.1.5.2.1"),
        ]:
            encrypted = self.encrypt(key, "secret", "-v2", cipher)
            self.declines(
                encrypted, f"{name} .*only GOST 28147-89 is read", cipher=name, cipher_oid=dotted, scheme="PBES2"
            )

    def test_other_parameter_sets_of_the_cipher(self):
        encrypted = self.encrypt(self.make_key(), CRYPT_PARAMS=None)
        name = "id-tc26-gost-28147-param-Z"
        self.declines(encrypted, f"{name} .*only id-Gost28147-89-CryptoPro-A-ParamSet is read", cipher_param_set=name)

    def test_other_key_derivations(self):
        encrypted = self.encrypt(self.make_key(), "secret", "-v2", "gost89", "-scrypt")
        self.declines(encrypted, "scrypt .*only PBKDF2 is read", kdf="scrypt", kdf_oid="1.3.6.1.4.1.11591.4.11")

    def test_other_schemes(self):
        encrypted = self.encrypt(self.make_key(), "secret", "-v1", "PBE-SHA1-3DES")
        name = "pbeWithSHAAnd3-KeyTripleDES-CBC"
        self.declines(encrypted, f"{name} .*only PBES2 is read", scheme=name, kdf=None, salt_size="8", iterations="2048")
        unknown = sequence(sequence(oid("1.2.3.4"), NULL), octet_string(b"x"))
        self.declines(unknown, "1.2.3.4; only PBES2 is read", scheme=None, scheme_oid="1.2.3.4")

    @staticmethod
    def pbes2(salt=b"saltsalt", iterations=b"\x07\xd0", prf=None, iv=bytes(8), behind_salt=b""):
        prf = sequence(oid("1.2.643.2.2.10"), NULL) if prf is None else prf
        derivation = sequence(octet_string(salt), integer(iterations), behind_salt, prf)
        cipher = sequence(octet_string(iv), oid("1.2.643.2.2.31.1"))
        params = sequence(
            sequence(oid("1.2.840.113549.1.5.12"), derivation), sequence(oid("1.2.643.2.2.21"), cipher)
        )
        return sequence(sequence(oid("1.2.840.113549.1.5.13"), params), octet_string(bytes(69)))

    def test_parameters_that_cannot_be_used(self):
        for options, problem, expected in [
            ({"salt": b""}, "empty salt", {"salt_size": "0"}),
            ({"iv": bytes(7)}, "IV of 7 bytes", {"iv_size": "7"}),
            ({"iterations": b"\0"}, "iteration count of 0", {"iterations": "0"}),
            ({"iterations": bytes.fromhex("0F4241")}, "1000001 iterations", {"iterations": "1000001"}),
            ({"iterations": bytes.fromhex("7fffffffffff")}, "malformed", {"iterations": None}),
            ({"iterations": b"\xff"}, "malformed", {"iterations": None}),
            ({"prf": b""}, "HMAC SHA-1", {"prf": "HMAC SHA-1", "prf_oid": "1.2.840.113549.2.7"}),
            ({"prf": sequence(oid("1.2.643.2.2.10"))}, "malformed", {"prf": "HMAC GOST R 34.11-94"}),
        ]:
            with self.subTest(options=options):
                self.declines(self.pbes2(**options), problem, **expected)

    def test_usable_parameters_are_not_declined(self):
        most = bytes.fromhex("0F4240")  # 1 000 000
        for options in {}, {"behind_salt": integer(b"\x20")}, {"iterations": most}:
            self.shows(self.file("key", self.pbes2(**options)))

    def test_no_beginning_of_an_encrypted_key_is_one(self):
        key = self.pbes2()
        for size in range(1, len(key)):
            self.fails("-", stdin=key[:size])


class WrongPasswords(EncryptedKeyTest):
    MESSAGE = "wrong password, or damaged: what it decrypts to is no PrivateKeyInfo"

    def test_they_have_a_message_and_the_outside_is_shown(self):
        path = self.file("key.der", der_of(self.encrypt(self.make_key())))
        for password in "secreT", "secret ", " secret", "":
            shown, error = self.shows_and_fails(path, *self.password_file(password))
            self.assertEqual(error, f"derkit: {path}: {self.MESSAGE}")
            self.assert_fields(shown, prf="HMAC GOST R 34.11-94", iterations="2048", family=None, key=None)

    def test_so_has_a_damaged_key(self):
        key = bytearray(der_of(self.encrypt(self.make_key())))
        key[-69] ^= 1  # the first octet of the ciphertext
        path = self.file("key.der", bytes(key))
        _, error = self.shows_and_fails(path, *self.password_file("secret"))
        self.assertEqual(error, f"derkit: {path}: {self.MESSAGE}")

    def test_so_has_nothing_encrypted_at_all(self):
        key = sequence(der_of(self.encrypt(self.make_key()))[3:90], octet_string(b""))
        path = self.file("key.der", key)
        _, error = self.shows_and_fails(path, *self.password_file("secret"))
        self.assertEqual(error, f"derkit: {path}: {self.MESSAGE}")

    def test_in_a_file_of_several_keys_the_key_is_named(self):
        text = self.encrypt(self.make_key()) + self.encrypt(self.make_key(), "other")
        path = self.file("keys.pem", text)
        status, out, errors = self.run_key("--json", path, *self.password_file("secret"))
        line = text[: text.rindex(b"-----BEGIN")].count(b"\n") + 1
        self.assertEqual((status, errors), (1, [f"derkit: {path}: key 2 (line {line}): {self.MESSAGE}"]))
        self.assertEqual(["family" in json.loads(shown) for shown in out.splitlines()], [True, False])


class Passwords(EncryptedKeyTest):
    MAX_SIZE = 4095

    def setUp(self):
        super().setUp()
        key = self.make_key()
        self.key = self.file("key.der", der_of(self.encrypt(key)))
        # An empty line is a password like any other.
        empty = self.file("empty for openssl", b"\n")
        encrypted = self.openssl("pkcs8", "-topk8", "-v2", "gost89", "-passout", f"file:{empty}", stdin=key)
        self.empty_key = self.file("empty.der", der_of(encrypted))

    def opens(self, key, *options, **more):
        self.assert_fields(self.shows(key, *options, **more), family="GOST R 34.10-2001")

    def test_a_file_gives_its_first_line(self):
        for content in b"secret", b"secret\n", b"secret\r\n", b"secret\nsecond\n":
            self.opens(self.key, "--password-file", self.file("password", content))
        for content in b"\n", b"\r\n", b"\nsecond":
            self.opens(self.empty_key, "--password-file", self.file("password", content))

    def test_other_blanks_belong_to_the_password(self):
        for content in b"secret \n", b"secret\t\n", b"secret\r", b"\xef\xbb\xbfsecret\n", b"secret\r\r\n":
            _, error = self.shows_and_fails(self.key, "--password-file", self.file("password", content))
            self.assertIn(WrongPasswords.MESSAGE, error)

    def test_standard_input_gives_its_first_line(self):
        for content in b"secret", b"secret\n", b"secret\r\n", b"secret\nsecond\n":
            self.opens(self.key, "--password-stdin", stdin=content)
        self.opens(self.empty_key, "--password-stdin", stdin=b"\n")

    def test_a_variable_gives_its_value(self):
        self.opens(self.key, "--password-env", "KEY_PASSWORD", env={"KEY_PASSWORD": "secret"})
        self.opens(self.empty_key, "--password-env", "KEY_PASSWORD", env={"KEY_PASSWORD": ""})
        _, error = self.shows_and_fails(self.key, "--password-env", "KEY_PASSWORD", env={"KEY_PASSWORD": "secret\n"})
        self.assertIn(WrongPasswords.MESSAGE, error)

    def test_no_password_is_not_an_empty_one(self):
        no_line = "has no line with a password, not even an empty one"
        path = self.file("password", b"")
        for key in self.key, self.empty_key:
            self.assert_fields(self.shows(key), form="EncryptedPrivateKeyInfo", family=None)
            self.assertEqual(self.fails(key, "--password-file", path), f"derkit: {path}: {no_line}")
            self.assertEqual(self.fails(key, "--password-stdin"), f"derkit: (standard input): {no_line}")
            self.assertEqual(
                self.fails(key, "--password-env", "KEY_PASSWORD"),
                "derkit: KEY_PASSWORD: no such variable in the environment",
            )

    def test_files_that_cannot_be_read(self):
        missing = self.folder / "missing"
        error = self.fails(self.key, "--password-file", missing)
        self.assertEqual(error, f"derkit: {missing}: No such file or directory")
        error = self.fails(self.key, "--password-file", self.folder)
        self.assertEqual(error, f"derkit: {self.folder}: Is a directory")

    def test_the_longest_password(self):
        for end in b"", b"\n", b"\r\n":
            path = self.file("password", b"x" * self.MAX_SIZE + end)
            _, error = self.shows_and_fails(self.key, "--password-file", path)
            self.assertIn(WrongPasswords.MESSAGE, error)
            path = self.file("password", b"x" * (self.MAX_SIZE + 1) + end)
            error = self.fails(self.key, "--password-file", path)
            self.assertEqual(error, f"derkit: {path}: a password has at most {self.MAX_SIZE} bytes")
        self.assertIn("at most", self.fails(self.key, "--password-file", "/dev/zero"))

    def test_only_one_source_at_a_time(self):
        options = [
            ["--password-file", self.file("password", b"secret")],
            ["--password-env", "KEY_PASSWORD"],
            ["--password-stdin"],
            ["--password-ask"],
        ]
        for first in options:
            for second in options:
                if first is not second:
                    error = self.fails(self.key, *first, *second, status=2)
                    self.assertIn("excludes", error)

    def test_key_and_password_cannot_both_come_from_standard_input(self):
        error = self.fails("-", "--password-stdin", stdin=b"secret\n", status=2)
        self.assertIn("--password-stdin: the key itself comes from the standard input", error)
        self.opens("-", *self.password_file("secret"), stdin=self.key.read_bytes())

    def test_no_option_takes_the_password_itself(self):
        for option in "--password", "--pass", "-p":
            self.fails(self.key, option, "secret", status=2)

    def test_without_a_terminal_nobody_can_be_asked(self):
        error = self.fails(self.key, "--password-ask")
        self.assertEqual(error, f"derkit: {self.key}: there is no terminal to ask for the password at")


class Terminal(EncryptedKeyTest):
    """The tool on a terminal of its own, and a user who types."""

    def setUp(self):
        super().setUp()
        self.key = self.file("key.der", der_of(self.encrypt(self.make_key())))
        self.start("--password-ask", self.key)

    def start(self, *arguments):
        self.seen = b""
        self.terminal, inside = pty.openpty()
        self.addCleanup(os.close, self.terminal)
        self.addCleanup(os.close, inside)
        self.before = self.mode()
        self.assertTrue(self.before & termios.ECHO)
        self.tool = subprocess.Popen(
            [TOOL, "key", *map(str, arguments)],
            **{"stdin": inside, "stdout": inside, "stderr": inside, "start_new_session": True},
            preexec_fn=self.become_foreground,
        )
        self.addCleanup(self.tool.wait)
        self.addCleanup(self.tool.kill)

    @staticmethod
    def become_foreground():
        """As a shell starts a command: whoever runs the tests in the background may have some signals ignored."""
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        for number in signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGTSTP:
            signal.signal(number, signal.SIG_DFL)

    def mode(self):
        return termios.tcgetattr(self.terminal)[3]

    def read(self, seconds):
        ready, _, _ = select.select([self.terminal], [], [], seconds)
        self.seen += os.read(self.terminal, 65536) if ready else b""
        return bool(ready)

    def read_until(self, text):
        deadline = time.monotonic() + TIME_LIMIT
        while text not in self.seen:
            self.assertTrue(self.read(max(0, deadline - time.monotonic())), f"nothing more after {self.seen!r}")

    def ends(self):
        """What the terminal has shown, and the exit status."""
        status = self.tool.wait(TIME_LIMIT)
        while self.read(0):
            pass
        return self.seen.decode(), status

    def prompt(self):
        return f"Password for {self.key}: ".encode()

    def test_the_password_is_asked_for_and_not_shown(self):
        self.read_until(self.prompt())
        self.assertFalse(self.mode() & termios.ECHO)
        os.write(self.terminal, b"secret\n")
        seen, status = self.ends()
        self.assertEqual(status, 0, seen)
        self.assertIn("family: GOST R 34.10-2001", seen)
        self.assertNotIn("secret", seen)
        self.assertTrue(seen.startswith(self.prompt().decode() + "\r\nform: "), seen)

    def test_a_wrong_password_fails(self):
        self.read_until(self.prompt())
        os.write(self.terminal, b"wrong\n")
        seen, status = self.ends()
        self.assertEqual(status, 1, seen)
        self.assertIn(WrongPasswords.MESSAGE, seen)
        self.assertNotIn("family", seen)

    def test_an_empty_line_is_the_empty_password_and_no_line_is_none(self):
        self.read_until(self.prompt())
        os.write(self.terminal, b"\n")
        seen, status = self.ends()
        self.assertEqual((status, WrongPasswords.MESSAGE in seen), (1, True), seen)
        self.start("--password-ask", self.key)
        self.read_until(self.prompt())
        os.write(self.terminal, b"\x04")
        seen, status = self.ends()
        self.assertEqual((status, "has no line with a password" in seen), (1, True), seen)
        self.assertNotIn(WrongPasswords.MESSAGE, seen)

    def test_the_line_can_be_edited_as_usual(self):
        self.read_until(self.prompt())
        os.write(self.terminal, b"secrex\x7ft\n")
        seen, status = self.ends()
        self.assertEqual(status, 0, seen)

    def test_the_terminal_is_as_before_afterwards(self):
        for typed, expected in [
            (b"secret\n", 0),
            (b"wrong\n", 1),
            (b"secr\x03", -signal.SIGINT),
            (b"secr\x1c", -signal.SIGQUIT),
        ]:
            with self.subTest(typed=typed):
                self.start("--password-ask", self.key)
                self.read_until(self.prompt())
                os.write(self.terminal, typed)
                seen, status = self.ends()
                self.assertEqual(status, expected, seen)
                self.assertEqual(self.mode(), self.before)
                self.assertNotIn("secr", seen.replace(str(self.key), ""))

    def test_a_signal_from_elsewhere_leaves_the_terminal_as_before_too(self):
        for number in signal.SIGTERM, signal.SIGHUP:
            self.start("--password-ask", self.key)
            self.read_until(self.prompt())
            self.tool.send_signal(number)
            seen, status = self.ends()
            self.assertEqual(status, -number, seen)
            self.assertEqual(self.mode(), self.before)

    def test_it_asks_again_after_it_was_stopped(self):
        self.read_until(self.prompt())
        os.write(self.terminal, b"secr")
        # SIGTSTP itself does not stop the only process of a session, but it gets that far.
        self.tool.send_signal(signal.SIGTSTP)
        self.read_until(self.prompt() + b"\r\n" + self.prompt())
        self.assertFalse(self.mode() & termios.ECHO)
        os.write(self.terminal, b"secret\n")
        seen, status = self.ends()
        self.assertEqual(status, 0, seen)
        self.assertEqual(self.mode(), self.before)

    def test_nobody_is_asked_for_the_password_of_a_plain_key(self):
        self.start("--password-ask", self.file("plain.der", plain_key(octet_string(KEY_32))))
        seen, status = self.ends()
        self.assertEqual(status, 0)
        self.assertTrue(seen.startswith("form: PrivateKeyInfo"), seen)

    def test_control_characters_of_a_file_name_do_not_reach_the_terminal(self):
        self.start("--password-ask", self.file("a\x1bb", self.key.read_bytes()))
        self.read_until(b"a\\1Bb: ")
        os.write(self.terminal, b"secret\n")
        self.assertEqual(self.ends()[1], 0)


if __name__ == "__main__":
    unittest.main()
