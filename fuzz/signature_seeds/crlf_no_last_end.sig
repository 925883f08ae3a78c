parvel-signature: 1
key: 9AC94DB911DE5D5D
package-sha256: 18b1184e0d3d5ec9208107d4741b3cc35d028ade665b66685d2c8b1a04d17da8
package-size: 24
package: Stand-in für €
sequence: 202612160520
signed: 2026-12-16T05:20:41Z
signature: FwEqLvta3lGD4tqH0sVBjD88hyqgEfqieUm814PlBmFgFVjmgg45pKsaA7fEeW5Ol9lKP2CMoiVJPWbQWC9KrQ==