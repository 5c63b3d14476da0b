// Library anchor until its first component lands.
