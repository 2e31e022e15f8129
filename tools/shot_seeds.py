"""The seeds of a match's execution errors, as curling-match makes them, for
the tools that check a record's seeds (replay.py) and the test player that
tries to cancel them (tests/match/hostile_player.py).

A record of format 4 says how its shots' seeds were made ("shot_seeds" in the
match line's options):

- "public": from the options' "seed", each shot line with its seed:
  public_shot_seed(seed, end, shot). Anyone who knows the seed can compute
  every shot's seed: for research, never for competitions.
- "secret": from a secret of 128 bits that the record gives only when the
  game is over, in the "secret" line before the result (32 hex digits, and
  the seed of every shot in the order of the shot lines):
  secret_shot_seed(secret, end, shot), SipHash-2-4 keyed by the secret.
"""

import struct

MASK = (1 << 64) - 1
GOLDEN_GAMMA = 0x9E3779B97F4A7C15  # SplitMix64's increment: 2^64 over the golden ratio
PUBLIC_GAME_NUMBER = 1  # every game is game 1 of the public derivation


def _rotl(value, bits):
    return ((value << bits) | (value >> (64 - bits))) & MASK


def siphash24(key, message):
    """SipHash-2-4 of the bytes `message` under the 16 bytes `key`: 64 bits."""
    k0, k1 = struct.unpack("<QQ", key)
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D,
         k0 ^ 0x6C7967656E657261, k1 ^ 0x7465646279746573]

    def sip_round():
        v[0] = (v[0] + v[1]) & MASK
        v[1] = _rotl(v[1], 13) ^ v[0]
        v[0] = _rotl(v[0], 32)
        v[2] = (v[2] + v[3]) & MASK
        v[3] = _rotl(v[3], 16) ^ v[2]
        v[0] = (v[0] + v[3]) & MASK
        v[3] = _rotl(v[3], 21) ^ v[0]
        v[2] = (v[2] + v[1]) & MASK
        v[1] = _rotl(v[1], 17) ^ v[2]
        v[2] = _rotl(v[2], 32)

    whole = len(message) // 8 * 8
    tail = message[whole:] + bytes(7 - len(message) % 8)
    words = [int.from_bytes(message[i:i + 8], "little") for i in range(0, whole, 8)]
    words.append(int.from_bytes(tail, "little") | (len(message) & 0xFF) << 56)
    for word in words:
        v[3] ^= word
        sip_round()
        sip_round()
        v[0] ^= word
    v[2] ^= 0xFF
    for _ in range(4):
        sip_round()
    return v[0] ^ v[1] ^ v[2] ^ v[3]


def secret_shot_seed(secret, end, shot):
    """The seed of a shot from the game's secret (16 bytes): the low 32 bits of
    SipHash-2-4 over b"shot", the end and the shot (4 bytes each, little-endian);
    1 in place of 0."""
    seed = siphash24(secret, b"shot" + struct.pack("<II", end, shot)) & 0xFFFFFFFF
    return seed or 1


def split_mix_final(z):
    """SplitMix64's finaliser, as seeds/split_mix.h has it: every bit of the
    64-bit `z` reaches every bit of the result."""
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


def split_mix_combine(h, part):
    """Folds `part` into the hash `h` after the bits before it, then mixes
    (seeds/split_mix.h)."""
    return split_mix_final(h ^ ((part + GOLDEN_GAMMA + (h << 6) + (h >> 2)) & MASK))


def public_shot_seed(game_seed, end, shot):
    """The seed of a shot from a public game seed: SplitMix64 over the game's
    number, the end and the shot in turn, folded to 32 bits; 1 in place of 0."""
    h = game_seed
    for part in (PUBLIC_GAME_NUMBER, end, shot):
        h = split_mix_combine(h, part)
    seed = (h ^ (h >> 32)) & 0xFFFFFFFF
    return seed or 1
