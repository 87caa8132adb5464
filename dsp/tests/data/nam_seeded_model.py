#!/usr/bin/env python3
"""Writes a WaveNet capture with seeded weights and its expected output, for
the runtime's tests. Independent of the runtime: the network is evaluated
here over the whole signal at once, in double precision, with numpy.

    python3 nam_seeded_model.py <channels> <model out> <golden out>
"""
import json
import sys

import numpy as np


def xorshift(state):
    while True:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        yield state


def config(channels):
    dilations = [1, 2, 4, 8, 16, 32, 64, 128, 256, 512]
    return {
        "layers": [
            {"input_size": 1, "condition_size": 1, "head_size": 8, "channels": channels,
             "kernel_size": 3, "dilations": dilations, "activation": "Tanh", "gated": False,
             "head_bias": False},
            {"input_size": channels, "condition_size": 1, "head_size": 1, "channels": 8,
             "kernel_size": 3, "dilations": dilations, "activation": "Tanh", "gated": False,
             "head_bias": True},
        ],
        "head": None,
        "head_scale": 0.02,
    }


def count(cfg):
    total = 1
    for a in cfg["layers"]:
        c = a["channels"]
        total += a["input_size"] * c
        total += len(a["dilations"]) * (c * c * a["kernel_size"] + c + a["condition_size"] * c + c * c + c)
        total += c * a["head_size"] + (a["head_size"] if a["head_bias"] else 0)
    return total


def run(cfg, weights, u):
    w = iter(weights.astype(np.float64))
    take = lambda *shape: np.array([next(w) for _ in range(int(np.prod(shape)))]).reshape(shape)
    n = len(u)
    x_in = u[np.newaxis, :]
    head_in = None
    for a in cfg["layers"]:
        c, k = a["channels"], a["kernel_size"]
        x = take(c, a["input_size"]) @ x_in
        head = np.zeros((c, n)) if head_in is None else head_in.copy()
        for d in a["dilations"]:
            conv = take(c, c, k)  # [out][in][tap]
            bias = take(c)
            mixin = take(c, 1)
            one = take(c, c)
            one_bias = take(c)
            z = bias[:, None] + mixin @ u[np.newaxis, :]
            for t in range(k):
                back = (k - 1 - t) * d
                shifted = np.zeros_like(x)
                shifted[:, back:] = x[:, : n - back]
                z += conv[:, :, t] @ shifted
            act = np.tanh(z)
            head += act
            x = x + one @ act + one_bias[:, None]
        h = a["head_size"]
        head_w = take(h, c)
        head_out = head_w @ head
        if a["head_bias"]:
            head_out += take(h)[:, None]
        x_in, head_in = x, head_out
    scale = next(w)
    return scale * head_in[0]


def main():
    channels, model_path, golden_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    cfg = config(channels)
    gen = xorshift(0x2545F491 + channels)
    raw = [next(gen) for _ in range(count(cfg) - 1)]
    weights = ((np.array(raw, dtype=np.float64) / 2**32 - 0.5) * 0.6).astype(np.float32)
    weights = np.append(weights, np.float32(0.02))
    model = {
        "version": "0.5.0",
        "architecture": "WaveNet",
        "config": cfg,
        "metadata": {"loudness": -18.5},
        "weights": [float(v) for v in weights],
        "sample_rate": 48000,
    }
    with open(model_path, "w") as f:
        json.dump(model, f, separators=(",", ":"))
    n = 6000
    t = np.arange(n)
    noise = np.array([next(gen) for _ in range(n)], dtype=np.float64) / 2**32 - 0.5
    u = (0.5 * np.sin(2 * np.pi * 110.0 * t / 48000.0) + 0.2 * noise).astype(np.float32)
    y = run(cfg, weights, u.astype(np.float64))
    with open(golden_path, "w") as f:
        for a, b in zip(u, y):
            f.write(f"{float(a)!r} {b!r}\n")


if __name__ == "__main__":
    main()
