#!/usr/bin/env python3
"""Tests what "derkit key" shows of private keys, plain and encrypted.

Keys are built by hand or made by openssl with the GOST engine; the tool must show of them what openssl shows.
"""

import unittest

import der
import openssl
import pfx
from der import KEY_32, NULL, octet_string, oid, param_sets, pem, private_key, sequence
from p12 import MALFORMED, MALFORMED_PARAMETERS, OVER_BUDGET, TOO_MANY_ITERATIONS
from keys import WRONG_PASSWORD, KeyTest, encrypt, make_key, number_by_openssl
from tool import as_text, fields

GOST_2001, GOST_2012_256, GOST_2012_512 = der.GOST_2001, der.GOST_2012_256, der.GOST_2012_512
# No octet of them is zero.
KEY_64 = bytes(range(0x41, 0x81))
MASK_32 = bytes(range(0xA1, 0xC1))
MASK_64 = bytes(range(0xA1, 0xE1))
HIGH_32, HIGH_64 = b"\xfe" + KEY_32[1:], b"\xfe" + KEY_64[1:]  # with the top bit set
NEITHER = "neither a PrivateKeyInfo nor an EncryptedPrivateKeyInfo, as PEM or DER"


def integer(content):
    return der.element(der.INTEGER, content)


# The orders of CryptoPro-A (RFC 4357) and of the curve A of 512 bits (RFC 7836).
ORDER_32 = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893
ORDER_64 = int("F" * 64 + "27E69532F48D89116FF22B8D4E0560609B4B38ABFAD2B85DCACDB1411F10B275", 16)


def number_of(octets, size):
    """Returns the number, highest octet first, of a key and its masks, lowest octet first (RFC 9548)."""
    number = 1
    for start in range(0, len(octets), size):
        number = number * int.from_bytes(octets[start : start + size], "little") % (ORDER_32 if size == 32 else ORDER_64)
    return number.to_bytes(size, "big")


def public_key_of(octets, algorithm):
    """Returns x and y by openssl, each lowest octet first."""
    key = private_key(octets, algorithm, **PARAMETERS.get(algorithm, {}))
    return openssl.gost("pkey", "-inform", "DER", "-pubout", "-outform", "DER", stdin=key)[-2 * len(octets) :]


# The helper's parameter sets are those of GOST R 34.10-2001.
PARAMETERS = {
    GOST_2012_256: {"parameters": param_sets("1.2.643.2.2.35.1", "1.2.643.7.1.1.2.2")},
    GOST_2012_512: {"parameters": param_sets("1.2.643.7.1.2.1.2.1", "1.2.643.7.1.1.2.3")},
}


class Shapes(KeyTest):
    def with_point(key, masks=b"", algorithm=GOST_2001):
        return lambda: sequence(octet_string(key + masks), octet_string(public_key_of(key, algorithm)))

    # privateKey, shape, size of the key in it, number
    OF_256_BITS = [
        (octet_string(KEY_32), "OCTET STRING", 32, KEY_32[::-1]),
        (octet_string(KEY_32 + MASK_32), "masked", 64, number_of(KEY_32 + MASK_32, 32)),
        (integer(KEY_32), "INTEGER", 32, KEY_32),
        (integer(b"\0" + HIGH_32), "INTEGER", 32, HIGH_32),
        (integer(HIGH_32), "INTEGER", 32, HIGH_32),
        (integer(KEY_32[1:]), "INTEGER", 32, b"\0" + KEY_32[1:]),
        (KEY_32, "octets", 32, KEY_32[::-1]),
        (KEY_32 + MASK_32, "masked", 64, number_of(KEY_32 + MASK_32, 32)),
        (KEY_32 + MASK_64, "masked", 96, number_of(KEY_32 + MASK_64, 32)),
    ]
    WITH_PUBLIC_KEY = [
        (GOST_2001, with_point(KEY_32), "OCTET STRING", 32, KEY_32[::-1]),
        (GOST_2012_512, with_point(KEY_64, b"", GOST_2012_512), "OCTET STRING", 64, KEY_64[::-1]),
    ]
    # Octets of the size of a key are the key even when they look like DER.
    LIKE_DER = [
        (octets, "octets", 32, octets[::-1])
        for octets in (bytes.fromhex(start) + KEY_32[len(start) // 2 :] for start in ("0410", "041E", "021E", "301E041C"))
    ]
    OF_512_BITS = [
        (octet_string(KEY_64), "OCTET STRING", 64, KEY_64[::-1]),
        (integer(KEY_64), "INTEGER", 64, KEY_64),
        (integer(b"\0" + HIGH_64), "INTEGER", 64, HIGH_64),
        (KEY_64, "octets", 64, KEY_64[::-1]),
        (KEY_64 + MASK_64, "masked", 128, number_of(KEY_64 + MASK_64, 64)),
    ]
    # Octets that are no key.
    NO_KEY = [
        (GOST_2001, b""),
        (GOST_2001, KEY_32[1:]),
        (GOST_2001, KEY_32 + b"x"),
        (GOST_2012_512, KEY_32),
        (GOST_2001, octet_string(KEY_32)[:-1]),
        (GOST_2001, sequence(octet_string(KEY_32))),
        (GOST_2001, sequence(integer(KEY_32), octet_string(bytes(64)))),
        (GOST_2001, octet_string(b"")),
        (GOST_2001, octet_string(KEY_32[:17])),
        (GOST_2012_512, octet_string(KEY_32)),
        (GOST_2001, integer(b"")),
        (GOST_2001, integer(KEY_64[:33])),
        (GOST_2001, integer(KEY_64)),
    ]
    FAMILIES = {GOST_2001: "GOST R 34.10-2001", GOST_2012_256: "GOST R 34.10-2012 256", GOST_2012_512: "GOST R 34.10-2012 512"}

    def test_keys(self):
        rows = [(algorithm, *row, False) for algorithm, cases in [
            (GOST_2001, self.OF_256_BITS + self.LIKE_DER), (GOST_2012_256, self.OF_256_BITS), (GOST_2012_512, self.OF_512_BITS),
        ] for row in cases]
        rows += [(algorithm, octets(), *row, True) for algorithm, octets, *row in self.WITH_PUBLIC_KEY]
        cases, revealed = [], []
        for algorithm, octets, shape, size, number, public_key in rows:
            data = private_key(octets, algorithm, **PARAMETERS.get(algorithm, {}))
            expected = {"shape": shape, "size": size, "bits": 8 * len(number), "readable": True, "public_key": public_key}
            cases.append((data, None, expected | {"key": None}))
            revealed.append((data, None, expected | {"key": number.hex().upper()}))
        self.check_all(cases)
        self.check_all(revealed, "--reveal")

    def test_octets_that_are_no_key_are_shown_and_fail(self):
        self.check_all([
            (private_key(octets, algorithm, **PARAMETERS.get(algorithm, {})),
             f"not a key of {self.FAMILIES[algorithm]}: {MALFORMED}",
             {"shape": None, "size": len(octets), "bits": None, "readable": False, "key": None})
            for algorithm, octets in self.NO_KEY
        ])

    def test_numbers_that_no_curve_has_fail(self):
        out_of_range = "not a key of GOST R 34.10-2001: the private key is out of range"
        other = "not a key of GOST R 34.10-2001: the public key does not belong to the private key"
        self.check_all([
            (private_key(octets), problem, {"readable": False})
            for octets, problem in [
                (bytes(32), out_of_range),
                (ORDER_32.to_bytes(32, "little"), out_of_range),
                (sequence(octet_string(KEY_32), octet_string(bytes(64))), other),
            ]
        ])

    def test_reveal_shows_number_by_openssl_an_unknown_shape_as_they_stand(self):
        [(shown, _)] = self.show_all([private_key(KEY_32[1:])], "--reveal")
        self.assertEqual((shown["octets"], shown.get("key")), (KEY_32[1:].hex().upper(), None))

    def test_the_key_is_never_printed_without_reveal(self):
        octets = octet_string(KEY_32), integer(KEY_32), KEY_32, KEY_32 + MASK_32, KEY_32[1:], KEY_32 + b"x"
        path = self.file("keys.pem", b"".join(pem(private_key(each), "PRIVATE KEY") for each in octets))
        for options in [], ["--json"]:
            done = self.tool(path, *options)
            everything = (done.text + "".join(done.errors)).lower()
            for start in range(0, 31, 3):
                part = KEY_32[start : start + 4]
                self.assertNotIn(part.hex(), everything)
                self.assertNotIn(part.decode().lower(), everything)


class Fields(KeyTest):
    def test_all_of_them_in_their_order(self):
        expected = {
            "form": "PrivateKeyInfo",
            "family": "GOST R 34.10-2001",
            "algorithm_oid": "1.2.643.2.2.19",
            "param_set": "id-GostR3410-2001-CryptoPro-A-ParamSet",
            "param_set_oid": "1.2.643.2.2.35.1",
            "digest_param_set": "id-GostR3411-94-CryptoProParamSet",
            "digest_param_set_oid": "1.2.643.2.2.30.1",
            "bits": 256,
            "shape": "OCTET STRING",
            "size": 32,
            "attributes": False,
            "public_key": False,
            "readable": True,
            "key": KEY_32[::-1].hex().upper(),
        }
        path = self.file("key.der", private_key())
        self.assertEqual(self.succeeds(path, "--reveal").splitlines(), as_text(expected))
        place = {"format": 1, "object": "key", "file": str(path), "index": 1}
        self.assertEqual(self.objects(path, "--reveal"), [place | expected])

    def test_families(self):
        self.check_all([
            (private_key(octet_string(octets), algorithm), None,
             {"family": family, "algorithm_oid": algorithm, "bits": 8 * len(octets), "shape": "OCTET STRING",
              "readable": True})
            for algorithm, family, octets in [
                (GOST_2001, "GOST R 34.10-2001", KEY_32),
                (GOST_2012_256, "GOST R 34.10-2012 256", KEY_32),
                ("1.2.643.2.2.98", "GOST R 34.10-2001 key agreement", KEY_32),
                ("1.2.643.7.1.1.6.1", "GOST R 34.10-2012 256 key agreement", KEY_32),
            ]
        ])
        self.check_all([
            (private_key(octet_string(KEY_64), algorithm, **PARAMETERS[GOST_2012_512]), None,
             {"family": family, "bits": 512, "readable": True})
            for algorithm, family in [(GOST_2012_512, "GOST R 34.10-2012 512"),
                                      ("1.2.643.7.1.1.6.2", "GOST R 34.10-2012 512 key agreement")]
        ])
        self.check_all([
            (private_key(octet_string(KEY_32), algorithm), None,
             {"family": family, "bits": None, "shape": None, "readable": None})
            for algorithm, family in [("1.2.643.2.2.20", "GOST R 34.10-94"),
                                      ("1.2.643.2.2.99", "GOST R 34.10-94 key agreement")]
        ])

    def test_other_algorithms_go_by_name_or_oid_and_their_octets_have_no_shape(self):
        p256 = "1.2.840.10045.3.1.7"
        cases = [
            (private_key(algorithm=algorithm, parameters=parameters), None,
             {"family": family, "algorithm_oid": algorithm, "param_set_oid": param_set_oid, "param_set": param_set,
              "bits": None, "shape": None, "size": 34, "readable": None})
            for algorithm, parameters, family, (param_set, param_set_oid) in [
                ("1.2.840.113549.1.1.1", NULL, "RSA", (None, None)),
                ("1.2.840.10045.2.1", oid(p256), "id-ecPublicKey", ("secp256r1", p256)),
                ("1.3.101.112", b"", "id-Ed25519", (None, None)),
            ]
        ]
        self.check_all([(data, None, expected | {"key": None}) for data, _, expected in cases])
        octets = octet_string(KEY_32).hex().upper()
        self.check_all([(data, None, expected | {"octets": octets}) for data, _, expected in cases], "--reveal")

    def test_param_sets_by_their_places(self):
        names = "param_set_oid", "digest_param_set_oid", "encryption_param_set_oid"
        a, digest = "1.2.643.2.2.35.1", "1.2.643.2.2.30.1"
        self.check_all([
            (private_key(parameters=parameters),
             None if oids and parameters != oid(a) else f"not a key of GOST R 34.10-2001: {MALFORMED_PARAMETERS}",
             dict(zip(names, [*oids, None, None, None])))
            for parameters, *oids in [
                (param_sets(a), a),
                (param_sets(a, digest), a, digest),
                (param_sets("1.2.3", "1.2.4", "1.2.5"), "1.2.3", "1.2.4", "1.2.5"),
                (param_sets("1.2.3", "1.2.4", "1.2.5", "1.2.6"), "1.2.3", "1.2.4", "1.2.5"),
                (oid(a), a),
                (sequence(),),
                (sequence(der.integer(1)),),
                (NULL,),
                (b"",),
            ]
        ])

    def test_param_sets_have_the_names_that_openssl_has(self):
        def problem_with(dotted):
            """The library knows the curves of 512 bits, and that no key of 256 bits is on them."""
            no_key = "not a key of GOST R 34.10-2001:"
            if dotted.startswith("1.2.643.7.1.2.1.2."):
                return f"{no_key} {MALFORMED_PARAMETERS}"
            is_of_254_bits = dotted == "1.2.643.7.1.2.1.1.1"
            return f"{no_key} the private key is out of range" if is_of_254_bits else None

        families = (
            *("1.2.643.2.2.30.", "1.2.643.2.2.31.", "1.2.643.2.2.32.", "1.2.643.2.2.33.", "1.2.643.2.2.35."),
            *("1.2.643.2.2.36.", "1.2.643.7.1.2.1.1.", "1.2.643.7.1.2.1.2.", "1.2.643.7.1.2.5.1."),
        )
        # "short name = OID" or "short name = long name, OID"
        rows = [line.split(" = ") for line in openssl.run("list", "-objects").decode().splitlines() if " = " in line]
        names = {row[1].rsplit(", ")[-1]: row[0] for row in rows}
        names = {dotted: name for dotted, name in names.items() if dotted.startswith(families)}
        self.assertGreater(len(names), 30)
        # RFC 9215 has names of its own for the digests that stand for their parameters.
        names["1.2.643.7.1.1.2.2"] = "id-tc26-gost3411-12-256"
        names["1.2.643.7.1.1.2.3"] = "id-tc26-gost3411-12-512"
        names["1.2.643.2.2.35.99"] = None
        self.check_all([
            (private_key(KEY_32, parameters=param_sets(dotted)), problem_with(dotted), {"param_set_oid": dotted, "param_set": name})
            for dotted, name in names.items()
        ])

    def test_attributes_and_public_key_are_reported(self):
        attributes = der.element(der.CONTEXT_0, der.attribute("1.2.3", der.UTF8_STRING, b"x"))
        bits = b"\0" + octet_string(public_key_of(KEY_32, GOST_2001))
        public_key = der.element(0x81, bits)
        self.check_all([
            (private_key(after=after, version=version), None,
             {"attributes": has_attributes, "public_key": has_key, "shape": "OCTET STRING", "readable": True})
            for version in (0, 1)
            for after, has_attributes, has_key in [
                (b"", False, False),
                (attributes, True, False),
                (der.element(der.CONTEXT_0), True, False),
                (public_key, False, True),
                (der.element(0xA1, der.element(der.BIT_STRING, bits)), False, True),
                (attributes + public_key, True, True),
                (der.element(0x82, b"x") + public_key, False, True),
            ]
        ])


class Inputs(KeyTest):
    key = private_key()
    pem = pem(key, "PRIVATE KEY")

    def test_pem_der_and_standard_input_show_the_same(self):
        expected = self.shows(self.file("key.der", self.key))
        for data in self.key, self.pem, b"0 0 text\n" + self.pem, b"Bag Attributes\n" + self.pem:
            self.assertEqual(self.shows(self.file("key", data)), expected)
            self.assertEqual(self.shows("-", stdin=data), expected)

    def test_every_key_of_a_pem_file_is_shown_and_other_blocks_are_passed_over(self):
        other = pem(private_key(KEY_64, GOST_2012_512, **PARAMETERS[GOST_2012_512]), "PRIVATE KEY")
        path = self.file("keys.pem", pem(b"x") + self.pem + pem(b"x", "EC PARAMETERS") + other)
        self.assertEqual([(found["file"], found["index"], found["bits"]) for found in self.objects(path)],
                         [(str(path), 1, 256), (str(path), 2, 512)])

    def test_a_bad_key_does_not_hide_the_others(self):
        not_base64 = b"-----BEGIN PRIVATE KEY-----\n?\n-----END PRIVATE KEY-----\n"
        path = self.file("keys.pem", pem(b"\x30\x00", "PRIVATE KEY") + not_base64 + self.pem)
        done = self.tool(path)
        self.assertEqual((done.status, fields(done.text)["shape"]), (1, "OCTET STRING"))
        self.assertEqual(done.errors, [
            f"derkit: {path}: key 1 (line 1): {NEITHER}", f"derkit: {path}: key 2 (line 4): not valid base64"])

    def test_octets_after_a_key_are_warned_of(self):
        path = self.file("key.der", self.key + b"\0\0\0")
        done = self.tool(path)
        self.assertEqual((done.status, fields(done.text)["readable"]), (0, "yes"))
        self.assertEqual(done.errors, [f"derkit: {path}: warning: 3 bytes after the key are ignored"])

    def test_an_algorithm_whose_text_would_be_that_of_another_is_hexadecimal(self):
        algorithm = f"1.2.643.2.2.{2**32 + 19}"  # in 32 bits, the last arc is that of GOST R 34.10-2001
        path = self.file("key.der", private_key(algorithm=algorithm))
        done = self.tool(path)
        content = "#" + der.oid_content(algorithm).hex().upper()
        found = fields(done.text)
        self.assertEqual((found["family"], found["algorithm_oid"]), (content, content))
        warning = "algorithm_oid has no dotted text that leads back to its DER, so it is shown in hexadecimal"
        self.assertEqual(done.errors[0], f"derkit: {path}: warning: {warning}")

    def test_files_without_a_key(self):
        algorithm = sequence(oid(GOST_2001), NULL)
        version = der.integer(0)
        no_encrypted_key = f"not an EncryptedPrivateKeyInfo: {MALFORMED}"
        no_key = "not a PrivateKeyInfo: {} is missing or malformed"
        for data, problem in [
            (b"", "is empty"),
            (b"hello", NEITHER),
            (sequence(), NEITHER),
            (sequence(octet_string(KEY_32)), NEITHER),
            (pem(b"x"), "holds no PRIVATE KEY or ENCRYPTED PRIVATE KEY, but CERTIFICATE"),
            (pem(b"secret", "PRIVATE KEY").replace(b"\n", b""), NEITHER),  # and nothing of what is in it
            (pem(b"x", "RSA PRIVATE KEY"), "holds no PRIVATE KEY or ENCRYPTED PRIVATE KEY, but RSA PRIVATE KEY"),
            (sequence(version), no_key.format("privateKeyAlgorithm")),
            (sequence(version, sequence()), no_key.format("privateKeyAlgorithm")),
            (sequence(version, sequence(NULL)), no_key.format("privateKeyAlgorithm")),
            (sequence(version, algorithm), no_key.format("privateKey")),
            (sequence(version, algorithm, integer(KEY_32)), no_key.format("privateKey")),
            (sequence(b"\x02\x05\0"), no_key.format("version")),
            (sequence(sequence()), no_encrypted_key),
            (sequence(sequence(oid("1.2.3"))), no_encrypted_key),
            (sequence(sequence(oid("1.2.3")), NULL), no_encrypted_key),
        ]:
            with self.subTest(data=data):
                self.assertEqual(self.fails("-", stdin=data), f"(standard input): {problem}")
        missing = self.folder / "missing"
        self.check_failures([([missing], f"{missing}: No such file or directory")])

    def test_no_prefix_of_a_key_is_one(self):
        encrypted = pfx.encrypted_key(pfx.pbes2(), bytes(69))
        for key, label in (self.key, "PRIVATE KEY"), (encrypted, "ENCRYPTED PRIVATE KEY"):
            prefixes = [key[:size] for size in range(1, len(key))]
            for shown, problem in self.show_all(prefixes, label=label):
                self.assertIsNone(shown)
                self.assertIsNotNone(problem)
            for prefix in prefixes[0], prefixes[-1]:
                self.fails("-", stdin=prefix)


class KeysByOpenssl(KeyTest):
    KEYS = [
        ("gost2001", "A", "GOST R 34.10-2001", "id-GostR3410-2001-CryptoPro-A-ParamSet"),
        ("gost2001", "XA", "GOST R 34.10-2001", "id-GostR3410-2001-CryptoPro-XchA-ParamSet"),
        ("gost2012_256", "TCA", "GOST R 34.10-2012 256", "id-tc26-gost-3410-2012-256-paramSetA"),
        ("gost2012_256", "B", "GOST R 34.10-2012 256", "id-GostR3410-2001-CryptoPro-B-ParamSet"),
        ("gost2012_512", "A", "GOST R 34.10-2012 512", "id-tc26-gost-3410-2012-512-paramSetA"),
        ("gost2012_512", "C", "GOST R 34.10-2012 512", "id-tc26-gost-3410-2012-512-paramSetC"),
    ]
    FORMATS = [(None, "octets"), ("LEGACY_PK_WRAP", "OCTET STRING")]

    def test_keys_are_those_that_openssl_shows(self):
        plain, encrypted = [], []
        for algorithm, param_set, family, name in self.KEYS:
            for pk_format, shape in self.FORMATS:
                key = make_key(algorithm, param_set, GOST_PK_FORMAT=pk_format)
                number = number_by_openssl(key)
                expected = {"family": family, "param_set": name, "shape": shape, "readable": True,
                            "bits": 8 * len(number), "key": number.hex().upper()}
                plain.append((key, None, expected))
                encrypted.append((encrypt(key, GOST_PK_FORMAT=pk_format), None, expected))
        self.check_all(plain, "--reveal")
        self.check_all(encrypted, "--reveal", *self.password_file("secret"), label="ENCRYPTED PRIVATE KEY")

    def test_the_outside_of_an_encrypted_key_needs_no_password(self):
        key = encrypt(make_key())
        for data in key, pem(key, "ENCRYPTED PRIVATE KEY"):
            expected = {"form": "EncryptedPrivateKeyInfo", **pfx.SHOWN_PBES2}
            self.assertEqual(self.succeeds("-", "--reveal", stdin=data),
                             "".join(f"{name}: {value}\n" for name, value in expected.items()))

    def test_with_the_password_the_key_follows_the_outside(self):
        key = make_key()
        plain = self.shows("-", stdin=key)
        path = self.file("key.der", encrypt(key, "secret", "-v2", "gost89", "-iter", "3000"))
        shown = self.shows(path, *self.password_file("secret"))
        self.assert_fields(shown, form="EncryptedPrivateKeyInfo", iterations="3000", key=None)
        del plain["form"]
        self.assertEqual(list(plain.items()), list(shown.items())[-len(plain) :])
        [found] = self.facts(path, *self.password_file("secret"))
        self.assertEqual(as_text(found), [f"{name}: {value}" for name, value in shown.items()])

    def test_the_decrypted_key_is_never_printed_without_reveal(self):
        key = make_key()
        number = number_by_openssl(key)
        octets = (number + number[::-1]).hex().upper()
        for options in [], ["--json"]:
            done = self.tool("-", *options, *self.password_file("secret"), stdin=encrypt(key))
            everything = (done.text + "".join(done.errors)).upper()
            for start in range(0, len(octets) - 8, 2):
                self.assertNotIn(octets[start : start + 8], everything)

    def test_a_decrypted_key_that_is_none_fails_like_a_plain_one(self):
        key = bytearray(encrypt(private_key(KEY_32)))
        # In CFB mode a changed bit changes the same bit of the plaintext, and the next block as a whole. Here that is
        # the length of privateKey, which follows 36 octets and precedes the key itself: 32 becomes 31.
        key[-69 + 36] ^= 32 ^ 31
        # What follows the key is cut off then, so the plaintext is no longer whole.
        _, error = self.shows_and_fails("-", *self.password_file("secret"), stdin=bytes(key))
        self.assertIn(WRONG_PASSWORD, error)

    def test_a_key_that_is_none_fails_also_when_it_was_encrypted(self):
        key = pfx.encrypted_key(pfx.pbes2(), pfx.encrypt("secret", private_key(KEY_32[1:])))
        shown, error = self.shows_and_fails("-", *self.password_file("secret"), stdin=key)
        self.assert_fields(shown, family="GOST R 34.10-2001", size="31", readable="no")
        self.assertIn(f"not a key of GOST R 34.10-2001: {MALFORMED}", error)

    def test_the_same_password_opens_every_key_of_a_file(self):
        keys = [encrypt(make_key()), encrypt(make_key("gost2012_512"))]
        path = self.file("keys.pem", b"".join(pem(key, "ENCRYPTED PRIVATE KEY") for key in keys))
        shown = self.objects(path, "--password-stdin", stdin=b"secret\n")
        self.assertEqual([found["bits"] for found in shown], [256, 512])

    def test_a_plain_key_takes_no_password(self):
        self.assert_fields(self.shows("-", "--password-file", "/nonexistent", stdin=make_key()), shape="octets")

    def test_a_wrong_password_has_a_message_and_the_outside_is_shown(self):
        key = encrypt(make_key())
        damaged = bytearray(key)
        damaged[-69] ^= 1  # the first octet of the ciphertext
        nothing = pfx.encrypted_key(key[3:90], b"")
        for data, password in [
            *((key, wrong) for wrong in ("secreT", "secret ", " secret", "")), (bytes(damaged), "secret"), (nothing, "secret")
        ]:
            with self.subTest(password, data=data.hex()):
                shown, error = self.shows_and_fails("-", *self.password_file(password), stdin=data)
                self.assertEqual(error, f"(standard input): {WRONG_PASSWORD}")
                self.assert_fields(shown, prf="HMAC GOST R 34.11-94", iterations="2048", family=None, key=None)

    def test_in_a_file_of_several_keys_the_one_with_another_password_is_named(self):
        keys = [encrypt(make_key()), encrypt(make_key(), "other")]
        found = self.show_all(keys, *self.password_file("secret"), label="ENCRYPTED PRIVATE KEY")
        self.assertEqual([("family" in shown, problem) for shown, problem in found], [(True, None), (False, WRONG_PASSWORD)])


class Schemes(KeyTest):
    """All that openssl encrypts with is decrypted."""

    def test_schemes_of_openssl(self):
        key = make_key()
        gost89 = ["secret", "-v2", "gost89"]
        cases = [
            *((encrypt(key, PBE_PARAMS=f"md_gost12_{bits}"), {"prf": f"HMAC GOST R 34.11-2012-{bits}", "prf_oid": dotted})
              for bits, dotted in ((256, "1.2.643.7.1.1.4.1"), (512, "1.2.643.7.1.1.4.2"))),
            *((encrypt(key, "secret", "-v2", cipher), {"cipher": name, "cipher_oid": dotted, "scheme": "PBES2"})
              for cipher, name, dotted in [
                  ("aes-256-cbc", "AES-256-CBC", "2.16.840.1.101.3.4.1.42"),
                  ("kuznyechik-ctr-acpkm", "Kuznyechik CTR-ACPKM", "1.2.643.7.1.1.5.2.1"),
                  ("magma-ctr-acpkm", "Magma CTR-ACPKM", "1.2.643.7.1.1.5.1.1")]),
            (encrypt(key, *gost89, CRYPT_PARAMS=None), {"cipher_param_set": "id-tc26-gost-28147-param-Z"}),
            (encrypt(key, "secret", "-v1", "PBE-SHA1-3DES"),
             {"scheme": "PBE-SHA1-3DES", "kdf": None, "salt_size": 8, "iterations": 2048}),
        ]
        number = number_by_openssl(key).hex().upper()
        self.check_all([(data, None, expected | {"key": number, "readable": True}) for data, expected in cases],
                       "--reveal", *self.password_file("secret"), label="ENCRYPTED PRIVATE KEY")

    def test_a_key_of_another_algorithm_is_decrypted_too(self):
        key = openssl.run("genpkey", "-algorithm", "ED25519", "-outform", "DER")
        path = self.file("key.der", encrypt(key, "secret", "-v2", "aes-256-cbc"))
        self.assert_fields(self.shows(path, *self.password_file("secret")), algorithm_oid="1.3.101.112", readable=None)


class Costs(KeyTest):
    def keys(self, count, number):
        """Keys whose decryption fails after the derivation."""
        return [pfx.encrypted_key(pfx.pbes2(iterations=der.integer(count)), bytes([i]) * 69) for i in range(number)]

    def test_the_budget_is_that_of_the_run(self):
        """Each key is counted with the two blocks that a derivation takes at most."""
        found = self.show_all(self.keys(1000, 20), "--max-iterations", "10000", *self.password_file("x"),
                              label="ENCRYPTED PRIVATE KEY")
        problems = [problem for _, problem in found]
        self.assertEqual(problems[:5], [WRONG_PASSWORD] * 5)
        self.assertEqual({problem.split(":")[0] for problem in problems[5:]}, {OVER_BUDGET.split(":")[0]})
        found = self.show_all(self.keys(1000, 20), "--max-iterations", "40000", *self.password_file("x"),
                              label="ENCRYPTED PRIVATE KEY")
        self.assertEqual({problem for _, problem in found}, {WRONG_PASSWORD})

    def test_one_count_above_the_budget_is_refused_without_a_password(self):
        [(shown, problem)] = self.show_all(self.keys(1001, 1), "--max-iterations", "1000", label="ENCRYPTED PRIVATE KEY")
        self.assertEqual((shown["not_read"], problem), (TOO_MANY_ITERATIONS.format(1001), None))

    def test_numbers_that_are_none(self):
        path = self.file("key.der", private_key())
        for number in "0", "-1", "1.5", "4294967296", "x", "":
            if number:
                self.check_usage([(["--max-iterations", number, path], "--max-iterations")])


class Declined(KeyTest):
    """Keys that cannot be decrypted here, whatever the password: the outside is shown with the reason, as "p12 show" does.

    The run fails if a password was given.
    """

    def check_declined(self, cases):
        """Each case is (DER, problem, expected fields)."""
        ders = [data for data, _, _ in cases]
        for password in [], ["--password-file", "/nonexistent"]:
            shown = self.show_all(ders, *password, label="ENCRYPTED PRIVATE KEY")
            for (data, told, expected), (found, problem) in zip(cases, shown):
                with self.subTest(data=data.hex(), password=password):
                    self.assertEqual(found["not_read"], told)
                    self.assertEqual(problem, told if password else None)
                    self.assert_fields(found, form="EncryptedPrivateKeyInfo", family=None, **expected)

    def test_other_algorithms(self):
        vendor = "1.2.840.113549.1.12.1.80"
        scrypt = encrypt(make_key(), "secret", "-v2", "gost89", "-scrypt")
        self.check_declined([
            (scrypt, "the key derivation function is not supported: scrypt (1.3.6.1.4.1.11591.4.11)",
             {"kdf": "scrypt", "kdf_oid": "1.3.6.1.4.1.11591.4.11"}),
            (pfx.encrypted_key(der.algorithm("1.2.3.4"), b"x"), "the encryption scheme is not supported: 1.2.3.4",
             {"scheme": None, "scheme_oid": "1.2.3.4"}),
            (pfx.encrypted_key(der.algorithm(vendor), b"x"),
             f"encrypted by a vendor's own scheme, which is not supported: {vendor}", {"scheme_oid": vendor}),
        ])

    def test_parameters_that_cannot_be_used(self):
        pbkdf2 = f"{MALFORMED_PARAMETERS}: PBKDF2"
        self.check_declined([
            (pfx.encrypted_key(pfx.pbes2(**parameters), bytes(69)), problem, expected)
            for parameters, problem, expected in [
                ({"salt": b""}, pbkdf2, {"salt_size": 0}),
                ({"iv": bytes(7)}, f"{MALFORMED_PARAMETERS}: GOST 28147-89 CFB", {}),
                ({"iterations": der.integer(0)}, pbkdf2, {"iterations": 0}),
                ({"iterations": der.integer(10_000_001)}, TOO_MANY_ITERATIONS.format(10_000_001), {"iterations": 10000001}),
                ({"iterations": der.integer(0x7FFFFFFFFFFF)}, TOO_MANY_ITERATIONS.replace(": {}", ""), {"iterations": None}),
                ({"iterations": integer(b"\xff")}, MALFORMED_PARAMETERS, {"iterations": None}),
                ({"key_size": der.integer(31)}, pbkdf2, {"iterations": 1}),
            ]
        ])

    def test_usable_parameters_are_not_declined(self):
        usable = {}, {"key_size": der.integer(32)}, {"iterations": der.integer(10_000_000)}, {"prf": b""}
        for parameters in usable:
            self.assertNotIn("not_read", self.shows("-", stdin=pfx.encrypted_key(pfx.pbes2(**parameters), bytes(69))))


if __name__ == "__main__":
    unittest.main()
