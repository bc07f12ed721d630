"""Where the encoder and the error channel used to live; they are now in rsl.words (`encode`),
rsl.channels (`add_errors`, `noisy_word`) and rsl.params (`check_code`). The Python field
tables that were here are gone: the encoder is the native one.

>>> encode(7, 3, [1, 2, 3])
[161, 29, 145, 45, 1, 2, 3]
"""

from .channels import add_errors, noisy_word
from .params import check_code
from .words import encode

__all__ = ["add_errors", "check_code", "encode", "noisy_word"]
