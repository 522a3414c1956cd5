#!/usr/bin/env python3
"""Writes the seed inputs in fuzz/corpus/<target>/: a few small, well-formed examples
of what each fuzz target reads, from which libFuzzer mutates. Run it again after
changing an input layout; it replaces the seeds it writes."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def lc(n):
    if n < 251:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfc" + struct.pack("<H", n)
    if n <= 0xFFFFFF:
        return b"\xfd" + struct.pack("<I", n)[:3]
    return b"\xfe" + struct.pack("<Q", n)


def lcs(text):
    return lc(len(text)) + text


def frame(seq, body):
    return struct.pack("<I", len(body))[:3] + bytes([seq]) + body


def compressed(seq, body, deflate):
    stored = zlib.compress(body) if deflate else body
    return struct.pack("<I", len(stored))[:3] + bytes([seq]) + struct.pack("<I", len(body) if deflate else 0)[:3] + stored


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Greetings: MariaDB's 4.1 form with the plugin name, a 4.0 server, protocol 9, a cut one.
scramble1, scramble2 = b"abcdefgh", b"ijklmnopqrst"
mariadb = (b"\x0a" + b"5.5.5-10.11.6-MariaDB-0+deb12u1\0" + struct.pack("<I", 42) + scramble1 + b"\0"
           + struct.pack("<H", 0xF7FE) + b"\x08" + struct.pack("<H", 0x0002) + struct.pack("<H", 0x81BF)
           + b"\x15" + b"\0" * 6 + struct.pack("<I", 0x1D) + scramble2 + b"\0" + b"mysql_native_password\0")
write("greeting", "mariadb", mariadb)
write("greeting", "mysql40", b"\x0a" + b"4.0.27\0" + struct.pack("<I", 7) + scramble1 + b"\0"
      + struct.pack("<H", 0x202C) + b"\x08" + struct.pack("<H", 2) + b"\0" * 13)
write("greeting", "protocol9", b"\x09" + b"3.23.58\0" + struct.pack("<I", 3) + scramble1 + b"\0")
write("greeting", "cut", mariadb[:20])

# OK, error and EOF packets after server capabilities and client flags.
caps41 = struct.pack("<II", 0xF7FE, 0x0003A685)
caps40 = struct.pack("<II", 0x202C, 0x0000208D)
write("server_packets", "ok41", caps41 + b"\x00" + lc(3) + lc(0) + b"\x02\x00\x01\x00")
write("server_packets", "ok_info", caps41 + b"\x00" + lc(300) + lc(70000) + b"\x22\x02\x00\x00"
      + lcs(b"Records: 3  Duplicates: 0  Warnings: 0"))
write("server_packets", "ok40", caps40 + b"\x00\x01\x05\x02\x00")
write("server_packets", "error41", caps41 + b"\xff\x7a\x04#42S02Table 'cftest.nada' doesn't exist")
write("server_packets", "error40", caps40 + b"\xff\x15\x04Access denied for user")
write("server_packets", "eof", caps41 + b"\xfe\x00\x00\x22\x00")

# Column descriptions: bit 0 of the first byte selects the 4.1 form, bit 1 two-byte flags.
def field41(name, type_, length, flags, default=None):
    numbers = struct.pack("<HIBHB", 8, length, type_, flags, 0) + b"\0\0"
    packet = lcs(b"def") + lcs(b"cftest") + lcs(b"t") + lcs(b"filiais") + lcs(name) + lcs(name) + lcs(numbers)
    return packet + (lcs(default) if default is not None else b"")

write("column_description", "int41", b"\x01" + field41(b"id", 3, 11, 0x4203))
write("column_description", "varchar41", b"\x01" + field41(b"nome", 253, 8191, 0x0010, b"x"))
write("column_description", "blob41", b"\x01" + field41(b"obs", 252, 0xFFFFFFFF, 0x0090))
write("column_description", "old_long_flags", b"\x02" + lcs(b"t") + lcs(b"nome") + lcs(b"\x28\x00\x00")
      + lcs(b"\xfd") + lcs(b"\x01\x00\x00"))
write("column_description", "old_short_flags", b"\x00" + lcs(b"t") + lcs(b"id") + lcs(b"\x0b\x00\x00")
      + lcs(b"\x03") + lcs(b"\x03\x00"))

# Rows: a two-byte column count, then the values.
write("row", "three", struct.pack("<H", 3) + lcs(b"12") + b"\xfb" + lcs(b"abc"))
write("row", "empty_and_zero", struct.pack("<H", 4) + lcs(b"") + lcs(b"a\0b") + lcs(b"x" * 300) + b"\xfb")
write("row", "none", struct.pack("<H", 0))
write("row", "short", struct.pack("<H", 2) + lcs(b"only one"))

# Length-coded integers and strings of every width; the last seed also feeds the round trip.
write("length_coded", "widths", lc(5) + b"\xfb" + lc(300) + lc(70000) + lc(1 << 40))
write("length_coded", "strings", lcs(b"abc") + b"\xfb" + lcs(b"y" * 260) + lcs(b""))
write("length_coded", "truncated", b"\xfe\x01\x02\x03")
write("length_coded", "values", struct.pack("<QQQ", 250, 0xFFFF, 0x1000000))

# Packet layer: bit 0 compressed, bit 1 through SafeRead.
inner = frame(0, b"\x03select 1") + frame(1, b"\x00\x00\x00\x02\x00\x00\x00")
write("compressed_frames", "raw_body", b"\x01" + compressed(0, inner, False))
write("compressed_frames", "deflated", b"\x01" + compressed(0, frame(0, b"k" * 100) + frame(1, b"\xfe\x00\x00\x02\x00"), True))
big = frame(0, b"v" * 60)
write("compressed_frames", "split", b"\x01" + compressed(0, big[:30], False) + compressed(1, big[30:], True))
write("compressed_frames", "plain", b"\x00" + frame(0, b"\x01") + frame(1, lcs(b"def") + b"\x0c") + frame(2, b""))
write("compressed_frames", "error_packet", b"\x02" + frame(0, b"\xff\x7a\x04#42S02Table doesn't exist"))

# Filter blocks: a header byte (record length, OEM flag), the record, the block.
def block(nodes, literals):
    """nodes: list of (class, op, words); words refer to node indexes as ('n', i) and to
    literals as ('l', i). The first node is the root."""
    offsets, at = [], 0
    for _, _, words in nodes:
        offsets.append(at)
        at += 8 + 2 * len(words)
    lit_offsets, lat = [], 0
    for lit in literals:
        lit_offsets.append(lat)
        lat += len(lit)
    node_area = 10
    literal_area = node_area + at
    out = struct.pack("<5H", 1, literal_area + lat, len(nodes), node_area, literal_area)
    for cls, op, words in nodes:
        out += struct.pack("<II", cls, op)
        for w in words:
            if isinstance(w, tuple):
                out += struct.pack("<H", offsets[w[1]] if w[0] == "n" else lit_offsets[w[1]])
            else:
                out += struct.pack("<H", w)
    return out + b"".join(literals)

record = b"ACME\0\0\0\0" + struct.pack("<d", 45000.0) + struct.pack("<H", 1) + b"\0" * 6 + struct.pack("<h", 7) + b"\0" * 6 + struct.pack("<i", 1234) + b"\0\0\0\0"
head = bytes([len(record)])
# field 1 (text) = 'ACME'
eq = block([(2, 3, [("n", 1), ("n", 2)]), (4, 0, [1]), (5, 0, [1, 0, ("l", 0)])], [b"ACME\0"])
# field 5 (int32) > 1000 and field 3 (Boolean) is not null
andb = block([(2, 10, [("n", 1), ("n", 2)]), (2, 5, [("n", 3), ("n", 4)]), (1, 2, [("n", 5)]),
              (4, 0, [5]), (5, 0, [6, 0, ("l", 0)]), (4, 0, [3])], [struct.pack("<i", 1000)])
# field 1 like 'AC%' ignoring case, first 3 characters
like = block([(3, 30, [1, 3, ("n", 1), ("n", 2)]), (4, 0, [1]), (5, 0, [1, 0, ("l", 0)])], [b"ac%\0"])
# field 4 in (7, 8): a list
inb = block([(2, 31, [("n", 1), ("n", 2)]), (4, 0, [4]), (11, 0, [("n", 3), ("n", 4)]),
             (5, 0, [6, 0, ("l", 0)]), (11, 0, [("n", 5), 0]), (5, 0, [6, 0, ("l", 1)])],
            [struct.pack("<i", 7), struct.pack("<i", 8)])
write("filter_expression", "equal_text", head + record + eq)
write("filter_expression", "and_compare", head + record + andb)
write("filter_expression", "like_oem", bytes([len(record) | 0x80]) + record + like)
write("filter_expression", "in_list", head + record + inb)
write("filter_expression", "cycle", b"\x00" + block([(1, 9, [("n", 0)])], []))

# SQL texts.
write("sql_scanner", "select", b"SELECT f.codigo, f.nome FROM cftest.filiais f WHERE f.codigo > 10 ORDER BY nome DESC")
write("sql_scanner", "quoted", b"select * from `my``table` where a = 'it''s' and b is not null or c like \"x%\"")
write("sql_scanner", "functions", b"SELECT DISTINCT SUBSTRING(nome FROM 2 FOR 3), TRIM(x) FROM t1 JOIN t2 GROUP BY 1 HAVING COUNT(*) > 1 UNION SELECT 1")
write("sql_scanner", "comment", b"/* note */ SHOW TABLES; -- end\nINSERT INTO t VALUES (1.5)")
write("sql_scanner", "subquery", b"SELECT a FROM (SELECT 1 AS a) x FOR UPDATE")

# Parameter texts.
write("text_tokens", "params", b"SELECT * FROM t WHERE a = :s AND b = :i OR c < :f")
write("text_tokens", "all_types", b"INSERT INTO t VALUES (:s, :i, :f, :b, :d, :t, :dt, :n, :x, :missing)")
write("text_tokens", "quotes", b"select 'a :s \\' b', \"x\\\"y\" ,\t:i\t from `t`")
write("text_tokens", "unterminated", b"where a = 'no end :s")
